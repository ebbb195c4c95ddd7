// Small functions for the translator's tests: assembled from text by the
// cross assembler at kVram, with a two-word `callee` at kCallee, placed in a
// mod-like context (one relocatable section) and translated through the
// recording generator with both streams captured.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "recording_generator.h"
#include "testsupport/files.h"
#include "tool_support.h"
#include "xlate/xlator/translator.h"

namespace Xlator::test {

inline constexpr uint32_t kVram = 0x80400000;
inline constexpr uint32_t kCallee = kVram + 0x100;
inline constexpr uint32_t kSectionSize = 0x200;

struct Assembled {
    std::vector<uint32_t> words;    // the section, host order
    std::size_t function_words = 0; // f's, up to its `fend` label
};

// Each word of `text` that names one of `labels` gets `suffix`; numbers
// (with their letters, as in "1f" or "0x10") are left alone.
inline std::string rename_labels(const std::string& text, const std::set<std::string>& labels,
                                 const std::string& suffix) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto word_char = [&](std::size_t k) {
            return k < text.size() && (std::isalnum(static_cast<unsigned char>(text[k])) || text[k] == '_');
        };
        if (!word_char(i)) {
            out += text[i++];
            continue;
        }
        std::size_t end = i;
        while (word_char(end)) {
            ++end;
        }
        const std::string word = text.substr(i, end - i);
        out += std::isdigit(static_cast<unsigned char>(word[0])) || !labels.contains(word) ? word : word + suffix;
        i = end;
    }
    return out;
}

// The labels a body defines ("name:" at a line's start), and the three every case has.
inline std::set<std::string> defined_labels(const std::string& body) {
    std::set<std::string> labels = {"f", "fend", "callee"};
    std::istringstream lines(body);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t first = line.find_first_not_of(" \t");
        const std::size_t colon = line.find(':');
        if (first != std::string::npos && colon != std::string::npos &&
            !std::isdigit(static_cast<unsigned char>(line[first]))) {
            labels.insert(line.substr(first, colon - first));
        }
    }
    return labels;
}

// One section per body, each linked at kVram: f's code under .set noreorder,
// data after an `fend:` label (added at the end when missing), `callee` at
// kCallee and fend's address in the last word. One assembler run for all.
inline std::vector<Assembled> assemble_all(const std::vector<std::string>& bodies) {
    const auto dir = xlate::test::fresh_dir("xlator-assemble");
    const std::string d = dir.string() + "/";
    std::string source = ".set mips3\n.set noreorder\n.set noat\n";
    std::string script = "SECTIONS {\n";
    for (std::size_t n = 0; n < bodies.size(); ++n) {
        std::string body = "f:\n" + bodies[n] + "\n";
        if (bodies[n].find("fend:") == std::string::npos) {
            body += "fend:\n";
        }
        body += ".org 0x100\ncallee:\njr $31\nnop\n.org 0x1FC\n.word fend\n";
        body = rename_labels(body, defined_labels(bodies[n]), "_" + std::to_string(n));
        source += ".section .case" + std::to_string(n) + ",\"ax\",@progbits\n" + body;
        script += fmt::format("  .case{0} 0x{1:08X} : {{ *(.case{0}) }}\n", n, kVram);
    }
    xlate::test::write_text(dir / "f.s", source);
    xlate::test::write_text(dir / "f.ld", script + "}\n");
    int status = 0;
    const std::string errors = run_capture("mips-linux-gnu-as -march=vr4300 -mabi=32 -EB -non_shared -o " + d + "f.o " +
                                               d + "f.s 2>&1 && mips-linux-gnu-ld -EB --no-check-sections -T " + d +
                                               "f.ld -o " + d + "f.elf " + d + "f.o 2>&1",
                                           status);
    EXPECT_EQ(status, 0) << errors << source;
    // "Contents of section .caseN:" then lines of an address and four words.
    std::vector<Assembled> out(bodies.size());
    std::istringstream dump(run_capture("mips-linux-gnu-objdump -s " + d + "f.elf", status));
    std::string line;
    Assembled* current = nullptr;
    while (std::getline(dump, line)) {
        if (line.starts_with("Contents of section ")) {
            current = line.starts_with("Contents of section .case") ? &out.at(std::stoul(line.substr(25))) : nullptr;
            continue;
        }
        std::istringstream fields(line);
        std::string address, word;
        if (current && fields >> address) {
            for (int k = 0; k < 4 && fields >> word && word.size() == 8; ++k) {
                current->words.push_back(static_cast<uint32_t>(std::stoul(word, nullptr, 16)));
            }
        }
    }
    for (Assembled& a : out) {
        EXPECT_EQ(a.words.size(), kSectionSize / 4);
        a.words.resize(kSectionSize / 4);
        a.function_words = (a.words.back() - kVram) / 4;
    }
    return out;
}

inline Assembled assemble(const std::string& body) {
    return assemble_all({body}).front();
}

// Function `name` of `count` words at `vram`, in `section`, from the words.
inline std::size_t add_function(Context& context, const std::string& name, uint32_t vram, uint16_t section,
                                const std::vector<uint32_t>& words) {
    Function function;
    function.vram = vram;
    function.rom = vram - kVram;
    function.size = static_cast<uint32_t>(words.size() * 4);
    function.name = name;
    function.section_index = section;
    for (const uint32_t w : words) {
        function.words.push_back(__builtin_bswap32(w)); // stored big-endian
    }
    const std::size_t index = context.functions.size();
    context.functions.push_back(std::move(function));
    context.functions_by_vram[vram].push_back(index);
    return index;
}

// f is function 0, callee function 1, in relocatable section 0.
inline Context scene(const Assembled& code) {
    Context context;
    Section section;
    section.vram = kVram;
    section.size = kSectionSize;
    section.relocatable = true;
    context.sections.push_back(section);
    for (const uint32_t w : code.words) {
        for (int b = 0; b < 4; ++b) {
            context.code_image.push_back(static_cast<uint8_t>(w >> (24 - 8 * b)));
        }
    }
    add_function(context, "f", kVram, 0,
                 std::vector<uint32_t>(code.words.begin(), code.words.begin() + code.function_words));
    add_function(context, "callee", kCallee, 0, {code.words[0x40], code.words[0x41]});
    return context;
}

struct Translation {
    bool ok = false;
    std::vector<std::string> lines;
    std::string out;
    std::string err;
};

inline Translation translate(const Context& context, std::size_t index = 0,
                             StaticFunctionLists* static_functions = nullptr) {
    RecordingGenerator generator;
    std::ostringstream text;
    Translation t;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    t.ok = translate_function(generator, context, index, text, static_functions, true);
    t.err = ::testing::internal::GetCapturedStderr();
    t.out = ::testing::internal::GetCapturedStdout();
    t.lines = std::move(generator.lines);
    return t;
}

// Fixture: the translator's decoder options, restored afterwards.
class TranslatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = decoder_options();
        init_decoder_options();
    }
    void TearDown() override { set_decoder_options(saved_); }
    DecoderOptions saved_;
};

} // namespace Xlator::test
