/*
 * Builds a small 64-bit ELF image in memory and writes it out in one go. Section contents go
 * first, each on an 8-byte boundary, then the section header table; the ELF header is filled in
 * last, because it needs the table's offset. The version block writer only encodes its content and
 * passes it to the general section writer.
 */
#include "support/VersionBlockFile.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <stdexcept>

namespace {

void Append(std::vector<unsigned char>& out, const void* data, std::size_t size)
{
    const auto* p = static_cast<const unsigned char*>(data);
    out.insert(out.end(), p, p + size);
}

void AlignTo(std::vector<unsigned char>& out, std::size_t alignment)
{
    // Rounds the size up to the next multiple and pads with zeros: 69 bytes at alignment 8 become
    // 72, while 72 stays 72.
    out.resize((out.size() + alignment - 1) / alignment * alignment, 0);
}

}  // namespace

void WriteElfWithSection(const std::string& path, const std::string& section, const std::vector<unsigned char>& bytes)
{
    const std::string decoy = ".comment";
    const std::vector<unsigned char> decoyBytes = {'t', 'e', 's', 't', 0};
    std::string names;
    // Offset 0 must hold an empty name, which the null section header uses. The decoy's name then
    // starts at 1, and its 8 characters and terminator put the next name at 10.
    names += '\0';
    const auto decoyName = static_cast<Elf64_Word>(names.size());
    names += decoy + '\0';
    const auto sectionName = static_cast<Elf64_Word>(names.size());
    names += section + '\0';
    const auto namesName = static_cast<Elf64_Word>(names.size());
    names += std::string(".shstrtab") + '\0';

    // Zeros hold the place of the ELF header, so the first section lands right behind it at offset
    // 64.
    std::vector<unsigned char> out(sizeof(Elf64_Ehdr), 0);
    auto place = [&](const void* data, std::size_t size) {
        AlignTo(out, 8);
        const Elf64_Off offset = out.size();
        Append(out, data, size);
        return offset;
    };
    const Elf64_Off decoyOffset = place(decoyBytes.data(), decoyBytes.size());
    const Elf64_Off sectionOffset = place(bytes.data(), bytes.size());
    const Elf64_Off namesOffset = place(names.data(), names.size());
    AlignTo(out, 8);

    // Entry 0 stays zero as the ELF format requires. The indexes used here must agree with e_shnum
    // and e_shstrndx below.
    Elf64_Shdr headers[4] = {};
    headers[1] = {decoyName, SHT_PROGBITS, 0, 0, decoyOffset, decoyBytes.size(), 0, 0, 1, 0};
    headers[2] = {sectionName, SHT_PROGBITS, SHF_ALLOC, 0, sectionOffset, bytes.size(), 0, 0, 4, 0};
    headers[3] = {namesName, SHT_STRTAB, 0, 0, namesOffset, names.size(), 0, 0, 1, 0};
    const Elf64_Off headersOffset = out.size();
    Append(out, headers, sizeof headers);

    Elf64_Ehdr eh{};
    std::memcpy(eh.e_ident, ELFMAG, SELFMAG);
    eh.e_ident[EI_CLASS] = ELFCLASS64;
    eh.e_ident[EI_DATA] = ELFDATA2LSB;
    eh.e_ident[EI_VERSION] = EV_CURRENT;
    eh.e_type = ET_EXEC;
    eh.e_machine = EM_X86_64;
    eh.e_version = EV_CURRENT;
    eh.e_ehsize = sizeof(Elf64_Ehdr);
    eh.e_shoff = headersOffset;
    eh.e_shentsize = sizeof(Elf64_Shdr);
    eh.e_shnum = 4;
    eh.e_shstrndx = 3;
    std::memcpy(out.data(), &eh, sizeof eh);

    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!file)
        throw std::runtime_error("cannot write " + path);
}

void WriteElfWithVersionBlock(const std::string& path, const platform::VersionBlockContent& content)
{
    WriteElfWithSection(path, platform::kVersionSection,
                        platform::EncodeVersionBlock(platform::MakeVersionTree(content)));
}
