/*
 * Finds a section by name and returns its bytes. ReadElfSection checks the identification bytes
 * and picks the 32-bit or 64-bit structures; FindSection then goes from the file header to the
 * section table, the name table and the matching section. Structures are read straight into memory
 * without byte swapping, which is why the file's byte order must be the host's. Offsets and sizes
 * come from the file, so reads pass through FileReader's range check.
 */
#include "platform/posix/ElfSection.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// Read by offset through a descriptor closed on exec.
class FileReader {
public:
    explicit FileReader(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY))
    {
        // If fstat fails the size stays 0, and Read then refuses any request for bytes.
        struct stat st;
        if (fd_ >= 0 && ::fstat(fd_, &st) == 0)
            size_ = static_cast<std::uint64_t>(st.st_size);
    }
    ~FileReader()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;
    bool Ok() const { return fd_ >= 0; }

    bool Read(std::uint64_t offset, void* out, std::uint64_t count)
    {
        // Subtracting rather than adding avoids overflow: with size 100, offset 90 and count 20,
        // 20 exceeds the 10 left and the read is refused.
        if (offset > size_ || count > size_ - offset)
            return false;
        auto* bytes = static_cast<char*>(out);
        while (count > 0) {
            const ssize_t n = ::pread(fd_, bytes, count, static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR)
                continue;
            // Zero means the file ended early, for instance because it shrank after it was opened.
            if (n <= 0)
                return false;
            bytes += n;
            offset += static_cast<std::uint64_t>(n);
            count -= static_cast<std::uint64_t>(n);
        }
        return true;
    }

private:
    int fd_;
    std::uint64_t size_ = 0;
};

template <typename Ehdr, typename Shdr>
std::optional<std::vector<unsigned char>> FindSection(FileReader& file, std::string_view name, std::size_t maxSize)
{
    Ehdr eh;
    if (!file.Read(0, &eh, sizeof eh) || eh.e_shoff == 0 || eh.e_shentsize < sizeof(Shdr))
        return std::nullopt;

    // Steps by the file's own entry size, which may be larger than Shdr; only the known leading
    // part is read.
    auto header = [&](std::uint64_t index, Shdr& sh) {
        return file.Read(eh.e_shoff + index * eh.e_shentsize, &sh, sizeof sh);
    };
    // Large section counts and string table indexes live in section 0.
    Shdr first;
    if (!header(0, first))
        return std::nullopt;
    // A file with 70000 sections cannot fit that in the 16-bit e_shnum, so it stores 0 there and
    // 70000 in sh_size of section 0.
    std::uint64_t count = eh.e_shnum ? eh.e_shnum : first.sh_size;
    std::uint64_t strIndex = eh.e_shstrndx == SHN_XINDEX ? first.sh_link : eh.e_shstrndx;
    Shdr strings;
    // A NOBITS section has no bytes in the file, so it cannot supply names.
    if (strIndex >= count || !header(strIndex, strings) || strings.sh_type == SHT_NOBITS)
        return std::nullopt;

    std::vector<char> wanted(name.begin(), name.end());
    // Comparing the terminator too makes the match exact: ".text" does not match ".text.hot".
    wanted.push_back('\0');
    // Entry 0 is reserved and never a real section.
    for (std::uint64_t i = 1; i < count; ++i) {
        Shdr sh;
        if (!header(i, sh))
            return std::nullopt;
        // The first test keeps the subtraction from wrapping. In a 100-byte table, a name at 96
        // leaves 4 bytes, too few for ".text" and its null.
        if (sh.sh_name >= strings.sh_size || strings.sh_size - sh.sh_name < wanted.size())
            continue;
        std::vector<char> candidate(wanted.size());
        if (!file.Read(strings.sh_offset + sh.sh_name, candidate.data(), candidate.size()) || candidate != wanted)
            continue;
        // The first match decides. Its size is checked before the buffer is allocated, so a
        // damaged header cannot demand a huge one.
        if (sh.sh_type == SHT_NOBITS || sh.sh_size > maxSize)
            return std::nullopt;
        std::vector<unsigned char> data(sh.sh_size);
        if (!file.Read(sh.sh_offset, data.data(), data.size()))
            return std::nullopt;
        return data;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<unsigned char>> ReadElfSection(const std::string& path, std::string_view name,
                                                         std::size_t maxSize)
{
    FileReader file(path);
    unsigned char ident[EI_NIDENT];
    if (!file.Ok() || !file.Read(0, ident, sizeof ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0)
        return std::nullopt;
    const unsigned char hostData = std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;
    if (ident[EI_DATA] != hostData)
        return std::nullopt;
    if (ident[EI_CLASS] == ELFCLASS64)
        return FindSection<Elf64_Ehdr, Elf64_Shdr>(file, name, maxSize);
    if (ident[EI_CLASS] == ELFCLASS32)
        return FindSection<Elf32_Ehdr, Elf32_Shdr>(file, name, maxSize);
    return std::nullopt;
}

}  // namespace platform
