// A folder of its own for each test, removed at the end, with helpers that
// write small files into it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace zavrik::cli::testing {

// Takes the bytes as UTF-8 on each platform. A path built straight from plain char text would be
// read in the native narrow encoding, which on Windows need not be UTF-8.
inline std::filesystem::path FromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string Utf8(const std::filesystem::path& path) {
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

class TempFolder {
  public:
    // The clock's ticks keep apart folders made by different runs, and the counter keeps apart
    // folders made in one process on the same tick.
    TempFolder() {
        static std::atomic<int> counter{0};
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        path_ = std::filesystem::temp_directory_path() /
                ("zavrik-cli-test-" + std::to_string(stamp) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        // The overload with an error code does not throw when a file cannot be removed. An
        // exception leaving a destructor would end the whole test program.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the same folder a second time, while the other object still used it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // The path of a file in the folder, as UTF-8 text with '/' between folders.
    std::string operator/(std::string_view relative) const {
        return Utf8(path_ / FromUtf8(relative));
    }

    // Makes the parent folders first, so "sub/a" needs no preparation, and replaces a file that
    // exists. Binary mode keeps CR and LF as given.
    std::string Write(std::string_view relative, std::string_view bytes) const {
        const std::filesystem::path file = path_ / FromUtf8(relative);
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return Utf8(file);
    }

    std::string Write(std::string_view relative, const std::vector<std::uint8_t>& bytes) const {
        return Write(relative,
                     std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }

    // A file that cannot be opened gives an empty string, the same as an empty file.
    std::string Read(std::string_view relative) const {
        std::ifstream in(path_ / FromUtf8(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

  private:
    std::filesystem::path path_;
};

} // namespace zavrik::cli::testing
