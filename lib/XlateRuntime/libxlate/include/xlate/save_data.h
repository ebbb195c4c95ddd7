// The game's save memory (and the Controller Pak image) in one host buffer,
// and the saving thread that writes it to "saves/<name>.bin" in the app
// folder. Writers change the buffer and never touch the disk; the thread
// gathers a burst of changes into one safe write (xlate/safe_file.h).
//
// Locks: the buffer mutex guards the bytes; the control mutex guards the
// request count, the swap handshake and the file path. Neither is held while
// the other is taken, and neither is held during a file write.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "xlate/file_name.h"
#include "xlate/safe_file.h"

namespace xlate {

inline constexpr const char* kSavesFolder = "saves";
inline constexpr const char* kSaveWriteFailedMessage =
    "Failed to write to the save file. Check your file permissions and whether the save folder has been moved to "
    "Dropbox or similar, as this can cause issues.";
inline constexpr const char* kSaveFolderUnwritableMessage =
    "The save folder cannot be created, so the app folder cannot be written. The game runs with saving off: "
    "progress made now is not kept.";
// A batch ends after this much silence or after this many requests.
inline constexpr std::chrono::milliseconds kSaveBatchSilence{10};
inline constexpr int kSaveBatchLimit = 129;

// Bytes of save memory for a save type: 0, 512, 2048, 32768, 131072, 131072
// for types 0 to 5; 0 for any other.
std::size_t save_buffer_size_for(int32_t save_type);
// A save file is an image of the buffer: exactly `size` bytes, never more read.
FileFormat save_file_format(std::size_t size);

class SaveData;

// Holds the buffer mutex for its lifetime. A holder that changed bytes marks
// it; the write is requested once the mutex is released.
class SaveBufferLock {
public:
    SaveBufferLock(SaveBufferLock&& other) noexcept;
    SaveBufferLock& operator=(SaveBufferLock&&) = delete;
    ~SaveBufferLock();

    std::span<uint8_t> bytes() const;
    void mark_changed() { changed_ = true; }

private:
    friend class SaveData;
    SaveBufferLock(SaveData& owner);
    SaveData* owner_;
    std::unique_lock<std::mutex> lock_;
    bool changed_ = false;
};

class SaveData {
public:
    using FileWriter = std::function<SafeWriteResult(const std::filesystem::path&, std::span<const uint8_t>)>;
    struct Hooks {
        std::function<bool()> exited;                             // polled between batches
        FileWriter write_file;                                    // the safe write
        std::function<void(const std::string&)> report_failure;  // the error-message path
    };

    // The runtime's exited flag, the safe write and the OS layer's message.
    SaveData();
    explicit SaveData(Hooks hooks);
    // Ends the thread (after its last write) and joins it.
    ~SaveData();
    SaveData(const SaveData&) = delete;
    SaveData& operator=(const SaveData&) = delete;

    // "<app folder>/saves[/<subfolder>]/<name>.bin"; an empty subfolder means
    // none. A name that is no plain file name is refused; the path stays.
    FileNameError set_file_path(const std::string& subfolder, const std::string& name);
    std::filesystem::path get_file_path() const;

    // New bytes are zero.
    void resize(std::size_t size);
    std::size_t size() const;

    // Creates the folder and reads the file, or its ".bak" copy when the file
    // is not exactly the buffer's size. Without a usable copy the buffer is
    // zeroed; an unusable file is set aside as "<file>.unreadable" (numbered
    // when that is taken) so the next write loses nothing. A folder that
    // cannot be made is reported once (kSaveFolderUnwritableMessage) and
    // turns saving off until a load finds its folder.
    void load_file();
    // Writes the whole buffer; on failure reports kSaveWriteFailedMessage.
    // False at once while saving is off.
    bool write_file();

    // Copies under the buffer mutex; false (nothing copied) when the range
    // leaves the buffer. Writes then request a save.
    bool write(const uint8_t* source, std::size_t offset, std::size_t count);
    bool write_from_rdram(const uint8_t* rdram, uint32_t address, std::size_t offset, std::size_t count);
    bool read(uint8_t* destination, std::size_t offset, std::size_t count) const;
    SaveBufferLock lock();

    // Lets the thread finish the writes requested so far into the old file,
    // then points the path at the new one and loads it.
    FileNameError change_file(const std::string& subfolder, const std::string& name);

    // Starts the saving thread; a second call while it runs does nothing.
    void start_thread();
    // Waits for the thread to end. From the thread itself it throws
    // std::system_error (the join would deadlock).
    void join_thread();

private:
    friend class SaveBufferLock;
    void request_write();
    void run();
    bool should_end() const;
    // Writes when requests are waiting; true when it wrote.
    bool flush_waiting_requests();
    void answer_swap();
    void turn_saving_off(const std::filesystem::path& folder, const std::error_code& error);

    Hooks hooks_;
    // Set by the load (game start or change of file), read by the saving thread.
    std::atomic<bool> saving_off_{false};

    mutable std::mutex buffer_mutex_;
    std::vector<uint8_t> buffer_;

    mutable std::mutex control_mutex_;
    std::condition_variable control_cv_;
    std::filesystem::path path_;
    uint64_t requests_ = 0;
    bool swap_pending_ = false;
    bool swap_complete_ = false;
    bool thread_running_ = false;
    bool stop_ = false;

    std::thread thread_;
};

// ---- The process's save data ------------------------------------------------

SaveData& save_data();

// At the game start: path from the current game id, buffer sized by the save
// type, file loaded, saving thread started.
void init_saving(uint8_t* rdram);
FileNameError set_save_file_path(const std::string& subfolder, const std::string& name);
void load_save_file();
bool write_save_file();
// Controller Pak writes and reads.
bool save_write(const uint8_t* source, std::size_t offset, std::size_t count);
bool save_read(uint8_t* destination, std::size_t offset, std::size_t count);
// SRAM DMA writes (byte access of RDRAM).
bool save_write_from_rdram(const uint8_t* rdram, uint32_t address, std::size_t offset, std::size_t count);
// The buffer under its mutex, for copies that go straight to or from RDRAM.
SaveBufferLock lock_save_buffer();
// The mod API's change of save file: the calling mod's id as the subfolder.
FileNameError change_save_file(const std::string& subfolder, const std::string& name);
std::filesystem::path get_save_file_path();
void join_saving_thread();

} // namespace xlate
