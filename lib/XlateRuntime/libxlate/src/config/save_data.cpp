/*
 * Keeps the save in a memory buffer and writes it to disk from a background thread. A write copies
 * into the buffer and raises a request counter; the thread gathers requests into batches and saves
 * a snapshot through the write hook. buffer_mutex_ guards the buffer, while control_mutex_ guards
 * the path, the counter and the stop and swap flags; no method here takes one while holding the
 * other. Changing the file first makes the thread write waiting changes to the old path. The path
 * and size must be set before loading.
 */
#include "xlate/save_data.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <utility>

#include "kestrel/kestrel.h"
#include "platform/platform.h"
#include "xlate/rdram.h"
#include "xlate/runtime.h"

namespace xlate {

namespace {

// Subtracts instead of adding, because offset + count could wrap around. With size 512, offset 500
// and count 20, only 12 bytes remain and the range is refused; offset 512 with count 0 is
// accepted.
bool range_inside(std::size_t offset, std::size_t count, std::size_t size) {
    return offset <= size && count <= size - offset;
}

SaveData::Hooks runtime_hooks() {
    SaveData::Hooks hooks;
    hooks.exited = [] { return is_exited(); };
    hooks.write_file = [](const std::filesystem::path& path, std::span<const uint8_t> bytes) {
        // The expected length comes from the snapshot itself, so it follows the buffer after a
        // resize.
        return write_file_with_backup(path, bytes, save_file_format(bytes.size()));
    };
    hooks.report_failure = [](const std::string& text) { kestrel::show_error_message(text); };
    return hooks;
}

} // namespace

// Sizes are in bytes. An unknown type gives 0: load_file then stays away from the disk, and reads
// and writes of one byte or more are refused.
std::size_t save_buffer_size_for(int32_t save_type) {
    switch (save_type) {
    case 1: return 512;
    case 2: return 2048;
    case 3: return 32768;
    case 4:
    case 5: return 131072;
    default: return 0;
    }
}

// The size is both the read limit and the exact length demanded. The lambda holds its own copy, as
// it outlives this call.
FileFormat save_file_format(std::size_t size) {
    return FileFormat{size, [size](std::span<const uint8_t> bytes) { return bytes.size() == size; }};
}

// ---- Buffer lock --------------------------------------------------------------

SaveBufferLock::SaveBufferLock(SaveData& owner) : owner_(&owner), lock_(owner.buffer_mutex_) {}

// The source is left without owner or change mark, so only the last holder unlocks the buffer and
// requests the write.
SaveBufferLock::SaveBufferLock(SaveBufferLock&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)), lock_(std::move(other.lock_)),
      changed_(std::exchange(other.changed_, false)) {}

SaveBufferLock::~SaveBufferLock() {
    if (owner_ == nullptr) {
        return;
    }
    // Unlocks before request_write, which takes control_mutex_, so the two mutexes are not held
    // together.
    lock_.unlock();
    if (changed_) {
        owner_->request_write();
    }
}

// The span points into the live buffer and is valid only while this lock is held: resize waits on
// the same mutex, and may move the storage afterwards. A moved-from lock gives an empty span.
std::span<uint8_t> SaveBufferLock::bytes() const {
    return owner_ == nullptr ? std::span<uint8_t>{} : std::span<uint8_t>(owner_->buffer_);
}

// ---- Save data ------------------------------------------------------------------

SaveData::SaveData() : SaveData(runtime_hooks()) {}

SaveData::SaveData(Hooks hooks) : hooks_(std::move(hooks)) {}

// Waits for the thread, which writes outstanding requests before it ends; the members it uses must
// not go away earlier.
SaveData::~SaveData() {
    {
        std::lock_guard lock(control_mutex_);
        stop_ = true;
    }
    control_cv_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

// Checks both names before touching the path, so an error leaves the old one in force. An empty
// subfolder is allowed and adds no level. Subfolder "a" and name "b" give "a/b.bin" below the
// saves folder. Nothing is loaded here.
FileNameError SaveData::set_file_path(const std::string& subfolder, const std::string& name) {
    if (!subfolder.empty()) {
        if (const FileNameError error = check_file_name(subfolder); error != FileNameError::None) {
            return error;
        }
    }
    if (const FileNameError error = check_file_name(name); error != FileNameError::None) {
        return error;
    }
    std::filesystem::path path = get_config_path() / kSavesFolder;
    if (!subfolder.empty()) {
        path /= subfolder;
    }
    path /= name + ".bin";
    std::lock_guard lock(control_mutex_);
    path_ = std::move(path);
    return FileNameError::None;
}

std::filesystem::path SaveData::get_file_path() const {
    std::lock_guard lock(control_mutex_);
    return path_;
}

// Bytes up to the smaller of the two sizes are kept; added ones are zero.
void SaveData::resize(std::size_t size) {
    std::lock_guard lock(buffer_mutex_);
    buffer_.resize(size, 0);
}

std::size_t SaveData::size() const {
    std::lock_guard lock(buffer_mutex_);
    return buffer_.size();
}

// Replaces the buffer with the file's contents, or with zeros when no copy is usable. It requests
// no write, so loading alone does not change a good file.
void SaveData::load_file() {
    const std::filesystem::path path = get_file_path();
    const std::size_t size = this->size();
    // Without a path or a size there is nothing to read; zeroing keeps the bytes of an earlier
    // save from showing through.
    if (path.empty() || size == 0) {
        std::lock_guard lock(buffer_mutex_);
        std::fill(buffer_.begin(), buffer_.end(), 0);
        return;
    }
    std::error_code ec;
    // A folder that already exists is no error.
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        turn_saving_off(path.parent_path(), ec);
        return;
    }
    // Cleared on each load that gets this far, so changing to a folder that can be made turns
    // saving on again.
    saving_off_ = false;

    // A file of another length is some other kind of save: never half-loaded.
    const SafeReadResult read = open_input_file_with_backup(path, save_file_format(size));
    if (read.target_unavailable) {
        std::fprintf(stderr, "[brx] The save file \"%s\" could not be read at the moment (%s); it is kept and %s\n",
                     path.string().c_str(), read.target_error.c_str(),
                     read.source == ReadSource::Backup ? "its backup was loaded" : "the save starts empty");
    } else if (read.source == ReadSource::None && read.target_broken()) {
        std::string error;
        // Moves the broken file out of the way, as the next write would replace it. An empty
        // result means the move failed and error says why.
        const std::filesystem::path kept = set_aside_unreadable_file(path, error);
        // The strings built in the arguments live until the whole call ends, so their c_str()
        // pointers stay valid for fprintf.
        std::fprintf(stderr,
                     "[brx] The save file \"%s\" is not a readable file of %zu bytes and has no usable backup; %s\n",
                     path.string().c_str(), size,
                     kept.empty() ? ("it could not be set aside: " + error).c_str()
                                  : ("it is kept as \"" + kept.string() + "\"").c_str());
    } else if (read.source == ReadSource::Backup && read.target_broken()) {
        std::fprintf(stderr, "[brx] The save file \"%s\" is not a readable file of %zu bytes; its backup was loaded\n",
                     path.string().c_str(), size);
    }

    std::lock_guard lock(buffer_mutex_);
    if (read.source == ReadSource::None) {
        std::fill(buffer_.begin(), buffer_.end(), 0);
    } else {
        // The buffer was unlocked during the disk read and may have been resized since; the
        // smaller length keeps the copy inside both.
        std::copy_n(read.bytes.begin(), std::min(read.bytes.size(), buffer_.size()), buffer_.begin());
    }
}

// While the flag is set, write_file returns at once without a report, so the user gets one message
// per load and not one for each batch.
void SaveData::turn_saving_off(const std::filesystem::path& folder, const std::error_code& error) {
    saving_off_ = true;
    std::fprintf(stderr, "[brx] The save folder \"%s\" cannot be made (%s); the game runs with saving off\n",
                 folder.string().c_str(), error.message().c_str());
    {
        std::lock_guard lock(buffer_mutex_);
        std::fill(buffer_.begin(), buffer_.end(), 0);
    }
    // The hook runs after the buffer lock has ended, so a slow message does not block reads and
    // writes.
    if (hooks_.report_failure) {
        hooks_.report_failure(kSaveFolderUnwritableMessage);
    }
}

// Runs on the saving thread, and on the caller's thread through write_save_file. Returns false
// both when saving is off and when the write fails; only the latter is reported.
bool SaveData::write_file() {
    if (saving_off_) {
        return false;
    }
    const std::filesystem::path path = get_file_path();
    std::vector<uint8_t> snapshot;
    {
        // A copy, so writers never wait for the disk.
        std::lock_guard lock(buffer_mutex_);
        snapshot = buffer_;
    }
    SafeWriteResult result;
    if (path.empty()) {
        result = SafeWriteResult{SafeWriteStatus::TempWriteFailed, "no save file path was set"};
    } else {
        result = hooks_.write_file(path, snapshot);
    }
    if (result) {
        return true;
    }
    std::fprintf(stderr, "[brx] Could not write the save file \"%s\": %s\n", path.string().c_str(),
                 result.text().c_str());
    if (hooks_.report_failure) {
        hooks_.report_failure(kSaveWriteFailedMessage);
    }
    return false;
}

// A refused range copies nothing and requests no write.
bool SaveData::write(const uint8_t* source, std::size_t offset, std::size_t count) {
    {
        std::lock_guard lock(buffer_mutex_);
        if (!range_inside(offset, count, buffer_.size())) {
            return false;
        }
        std::memcpy(buffer_.data() + offset, source, count);
    }
    request_write();
    return true;
}

// Same range rule as write, but the source is an rdram address, so copy_from_rdram does the
// copying.
bool SaveData::write_from_rdram(const uint8_t* rdram, uint32_t address, std::size_t offset, std::size_t count) {
    {
        std::lock_guard lock(buffer_mutex_);
        if (!range_inside(offset, count, buffer_.size())) {
            return false;
        }
        copy_from_rdram(rdram, address, buffer_.data() + offset, count);
    }
    request_write();
    return true;
}

// On false the destination is left untouched.
bool SaveData::read(uint8_t* destination, std::size_t offset, std::size_t count) const {
    std::lock_guard lock(buffer_mutex_);
    if (!range_inside(offset, count, buffer_.size())) {
        return false;
    }
    std::memcpy(destination, buffer_.data() + offset, count);
    return true;
}

SaveBufferLock SaveData::lock() {
    return SaveBufferLock(*this);
}

void SaveData::request_write() {
    {
        std::lock_guard lock(control_mutex_);
        // A counter, not a flag: run() takes requests one by one to measure a batch.
        ++requests_;
    }
    // change_file waits on the same condition variable, so waking a single waiter could miss the
    // thread.
    control_cv_.notify_all();
}

// Checks the names before the handshake, so a bad one leaves the current file in use. The buffer
// keeps its size, and the new file must match it.
FileNameError SaveData::change_file(const std::string& subfolder, const std::string& name) {
    if (!subfolder.empty()) {
        if (const FileNameError error = check_file_name(subfolder); error != FileNameError::None) {
            return error;
        }
    }
    if (const FileNameError error = check_file_name(name); error != FileNameError::None) {
        return error;
    }
    {
        std::unique_lock lock(control_mutex_);
        if (thread_running_) {
            swap_pending_ = true;
            control_cv_.notify_all();
            // A thread that ends meanwhile has written everything first.
            control_cv_.wait(lock, [this] { return swap_complete_ || !thread_running_; });
            // Both flags are cleared under the lock, ready for the next swap.
            swap_pending_ = false;
            swap_complete_ = false;
        }
    }
    // The result can be ignored: the same two names passed the same checks above.
    set_file_path(subfolder, name);
    load_file();
    return FileNameError::None;
}

void SaveData::start_thread() {
    std::lock_guard lock(control_mutex_);
    // A thread that has ended but was not joined also stops a new start, as assigning over a
    // joinable std::thread terminates the process.
    if (thread_running_ || thread_.joinable()) {
        return;
    }
    // Set before the thread exists, so a change_file that follows always waits for its answer.
    thread_running_ = true;
    thread_ = platform::start_thread([this] { run(); });
}

void SaveData::join_thread() {
    // With no thread, get_id gives an id that matches no running thread, so the check passes.
    if (thread_.get_id() == std::this_thread::get_id()) {
        throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur),
                                "the saving thread cannot join itself");
    }
    if (thread_.joinable()) {
        thread_.join();
        thread_ = std::thread();
    }
}

bool SaveData::should_end() const {
    {
        std::lock_guard lock(control_mutex_);
        if (stop_) {
            return true;
        }
    }
    // The hook is called without the mutex; an empty hook means the exit never comes from there.
    return hooks_.exited && hooks_.exited();
}

// The result tells whether requests were waiting, not whether the write succeeded.
bool SaveData::flush_waiting_requests() {
    {
        std::lock_guard lock(control_mutex_);
        if (requests_ == 0) {
            return false;
        }
        // Zeroed before the write, so a request that arrives during it is counted afresh and leads
        // to another write.
        requests_ = 0;
    }
    write_file();
    return true;
}

void SaveData::answer_swap() {
    {
        std::lock_guard lock(control_mutex_);
        // The second test avoids a repeated answer while change_file has yet to wake and clear the
        // flags.
        if (!swap_pending_ || swap_complete_) {
            return;
        }
    }
    // Requests that came after the batch ended still belong to the old file.
    flush_waiting_requests();
    {
        std::lock_guard lock(control_mutex_);
        // Set only after the flush; earlier, change_file could switch the path and old data would
        // land in the new file.
        swap_complete_ = true;
    }
    control_cv_.notify_all();
}

void SaveData::run() {
    platform::set_current_thread_name("Saving Thread");
    while (!should_end()) {
        int count = 0;
        bool changed = false;
        {
            std::unique_lock lock(control_mutex_);
            // Each pass takes one request, and the batch ends after a silence of
            // kSaveBatchSilence. Three quick writes bring count to 3, the next wait times out, and
            // one file write covers them all. The limit keeps a steady stream of writes from
            // postponing the file without end. The predicate looks only at requests_, so a stop or
            // swap is noticed once this loop ends.
            while (control_cv_.wait_for(lock, kSaveBatchSilence, [this] { return requests_ > 0; })) {
                --requests_;
                changed = true;
                if (++count == kSaveBatchLimit) {
                    break;
                }
            }
        }
        if (changed) {
            // Must run after the lock's scope: write_file takes control_mutex_ through
            // get_file_path.
            write_file();
        }
        answer_swap();
    }
    // A change requested just before the exit is not lost.
    flush_waiting_requests();
    answer_swap();
    {
        std::lock_guard lock(control_mutex_);
        // Set after the last flush and answer; it releases a change_file that would otherwise wait
        // for a thread that is gone.
        thread_running_ = false;
    }
    control_cv_.notify_all();
}

// ---- The process's save data ------------------------------------------------

SaveData& save_data() {
    // Never destroyed: the thread may still run while the process ends.
    static SaveData* instance = new SaveData();
    return *instance;
}

// The order matters: load_file needs the path and the size, and the thread starts last, on a
// loaded buffer. A game id that cannot name a file is logged and start-up goes on.
void init_saving(uint8_t* /*rdram*/) {
    SaveData& save = save_data();
    const std::string game_id = get_current_game_id();
    if (const FileNameError error = save.set_file_path({}, game_id); error != FileNameError::None) {
        std::fprintf(stderr, "[brx] The game id \"%s\" cannot name a save file: %s\n", game_id.c_str(),
                     file_name_error_text(error));
    }
    save.resize(save_buffer_size_for(get_save_type()));
    save.load_file();
    save.start_thread();
}

FileNameError set_save_file_path(const std::string& subfolder, const std::string& name) {
    return save_data().set_file_path(subfolder, name);
}

void load_save_file() { save_data().load_file(); }

bool write_save_file() { return save_data().write_file(); }

bool save_write(const uint8_t* source, std::size_t offset, std::size_t count) {
    return save_data().write(source, offset, count);
}

bool save_read(uint8_t* destination, std::size_t offset, std::size_t count) {
    return save_data().read(destination, offset, count);
}

bool save_write_from_rdram(const uint8_t* rdram, uint32_t address, std::size_t offset, std::size_t count) {
    return save_data().write_from_rdram(rdram, address, offset, count);
}

SaveBufferLock lock_save_buffer() { return save_data().lock(); }

FileNameError change_save_file(const std::string& subfolder, const std::string& name) {
    return save_data().change_file(subfolder, name);
}

std::filesystem::path get_save_file_path() { return save_data().get_file_path(); }

// Blocks until run() ends. This instance is never destroyed, so that happens once is_exited()
// turns true.
void join_saving_thread() { save_data().join_thread(); }

} // namespace xlate
