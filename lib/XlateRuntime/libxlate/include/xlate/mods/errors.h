// The mod system's result codes. 0 is success in each; the values are printed
// and compared as numbers, so they never move. Every operation returning one
// also fills a detail string.
#pragma once

#include <cstdint>
#include <string>

namespace xlate::mods {

// Opening, loading and code loading each have a number range of their own, so a bare number means
// nothing without its enum: 6 is FailedToParseManifest here, RomPatchConflict in ModLoadError and
// FailedToLoadOfflineLibrary in CodeModLoadError. New results therefore take the next unused value
// of their own enum.
enum class ModOpenError : int32_t {
    Good = 0,
    DoesNotExist = 1,
    NotAFileOrFolder = 2,
    FileError = 3,
    InvalidZip = 4,
    NoManifest = 5,
    FailedToParseManifest = 6,
    InvalidManifestSchema = 7,
    IncorrectManifestFieldType = 8,
    MissingConfigSchemaField = 9,
    IncorrectConfigSchemaType = 10,
    InvalidConfigSchemaDefault = 11,
    InvalidVersionString = 12,
    InvalidMinimumVersionString = 13,
    InvalidDependencyString = 14,
    MissingManifestField = 15,
    DuplicateMod = 16,
    WrongGame = 17,
    InvalidDisableOptionDependency = 18,
    InvalidHiddenOptionDependency = 19,
    DuplicateEnumStrings = 20,
};

enum class ModLoadError : int32_t {
    Good = 0,
    InvalidGame = 1,
    MinimumVersionNotMet = 2,
    // This and the next value are the two a DependencyProblem carries; one mod can yield several.
    MissingDependency = 3,
    WrongDependencyVersion = 4,
    FailedToLoadCode = 5,
    RomPatchConflict = 6,
    InvalidRomPatch = 7,
};

enum class CodeModLoadError : int32_t {
    Good = 0,
    InternalError = 1,
    HasSymsButNoBinary = 2,
    HasBinaryButNoSyms = 3,
    FailedToParseSyms = 4,
    MissingDependencyInManifest = 5,
    FailedToLoadOfflineLibrary = 6,
    FailedToLoadNativeLibrary = 7,
    FailedToFindNativeExport = 8,
    // Live translation reports this where an offline library would report 6.
    FailedToTranslate = 9,
    InvalidReferenceSymbol = 10,
    InvalidImport = 11,
    InvalidCallbackEvent = 12,
    InvalidFunctionReplacement = 13,
    HooksUnavailable = 14,
    InvalidHook = 15,
    CannotBeHooked = 16,
    FailedToFindReplacement = 17,
    BasePatchConflict = 18,
    ModConflict = 19,
    DuplicateExport = 20,
    OfflineModHooked = 21,
    // This and the next value come from offline libraries; a live handle's API version is fixed at
    // 1.
    NoSpecifiedApiVersion = 22,
    UnsupportedApiVersion = 23,
};

// Stateless; any thread.
std::string error_to_string(ModOpenError error);
// Scoped enums do not convert implicitly, so passing another enum's value here fails to compile.
std::string load_error_to_string(ModLoadError error);
std::string code_load_error_to_string(CodeModLoadError error);

} // namespace xlate::mods
