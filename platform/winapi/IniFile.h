#pragma once
// An INI file object with the rules of the private-profile functions: case-insensitive section
// and key names, defaults for what is missing, in-place update of existing keys, new sections
// appended at the end, whole-section erase. Every write reaches the disk at once and atomically,
// or, inside a Batch, all the batch's writes reach it together in one replace.
// All names and values are 8-bit text in the system code page.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class IniFile {
public:
    // Reads the file if it exists; a missing or unreadable file reads as empty.
    explicit IniFile(std::string fileName);

    const std::string& FileName() const { return fileName_; }

    // Values are trimmed and read up to 2047 characters.
    std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
    // Non-numbers and empty values give def.
    int ReadInteger(std::string_view section, std::string_view key, int def) const;
    // Read as an integer with the default 1 or 0; any non-zero number is true.
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;

    // Key names of a section in file order (up to 16 KB of names in all).
    std::vector<std::string> ReadSection(std::string_view section) const;
    // Key and value of each key of ReadSection, in file order.
    std::vector<std::pair<std::string, std::string>> ReadSectionValues(std::string_view section) const;

    // Each write and erase replaces the file (or joins the open batch); a refusal raises
    // platform::Exception "Unable to write to <full path>" and leaves the file as it was.
    // A section, key or value holding CR or LF is refused the same way, naming the key, since
    // it would split its line.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int value);
    void WriteBool(std::string_view section, std::string_view key, bool value);
    // Erasing a section that does not exist (or from a missing file) writes nothing.
    void EraseSection(std::string_view section);

    // Gathers the writes and erases made through ini while it lives into one replace of the file
    // at Commit. Without Commit (a write raised) they are dropped: file and object stay as they were.
    class Batch {
    public:
        explicit Batch(IniFile& ini);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        // Replaces the file when the batch changed anything; raises like a write.
        void Commit();

    private:
        IniFile& ini_;
        std::vector<std::string> before_;
        bool open_ = true;
    };

private:
    // Index of the header line of the first section with that name, or npos.
    std::size_t FindSection(std::string_view section) const;
    // One past the last line of the section whose header is at index header.
    std::size_t SectionEnd(std::size_t header) const;
    // Index of the key's line inside the section, or npos.
    std::size_t FindKey(std::size_t header, std::string_view key) const;
    // Writes the lines to disk (temporary file, flush, fsync, rename), then keeps them.
    // Inside a batch only keeps them, marking the batch changed.
    void Store(std::vector<std::string> lines);
    void Replace(const std::vector<std::string>& lines) const;

    std::string fileName_;
    std::vector<std::string> lines_;   // the file's lines without their line ends
    bool batching_ = false;
    bool batchChanged_ = false;
};

}  // namespace platform
