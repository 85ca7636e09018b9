/*
 * Moves the basket's targets and options between memory and an ini file. The Targets section
 * serves as an index: each key names a further section with that target's details, and the key's
 * value is the target's name. Load follows that index, and Save erases what it lists before
 * writing the rows anew, so both must agree on this layout.
 */
#include "settings/BasketSettings.h"

#include "platform/winapi/IniFile.h"
#include "settings/SettingsPath.h"

BasketSettings& Settings()
{
    static BasketSettings settings;
    return settings;
}

void BasketSettings::Load()
{
    const platform::IniFile ini(SettingsFileName());
    // Default-constructed objects supply the fallbacks, so a default changed in the headers
    // applies here too; a target without a Path gets ".".
    const TargetItem absent;
    const BasketOptions defaults;

    Targets.clear();
    for (const auto& [section, name] : ini.ReadSectionValues("Targets"))
        Targets.push_back({name, ini.ReadString(section, "Path", absent.Path), ini.ReadInteger(section, "Type", absent.Type),
                           ini.ReadString(section, "Info", absent.Info)});

    Options.Opacity = ini.ReadString("Basket", "Opacity", defaults.Opacity);
    Options.NoTaskBar = ini.ReadBool("Basket", "NoTaskBar", defaults.NoTaskBar);
    Options.Notify = ini.ReadBool("Basket", "Notify", defaults.Notify);
    Options.PosLeft = ini.ReadInteger("State", "PosLeft", defaults.PosLeft);
    Options.PosTop = ini.ReadInteger("State", "PosTop", defaults.PosTop);
    Options.CurTarget = ini.ReadInteger("State", "CurTarget", defaults.CurTarget);
}

void BasketSettings::Save() const
{
    platform::IniFile ini(SettingsFileName());
    platform::IniFile::Batch batch(ini);

    // The old index must be read before it is erased, as it tells which target sections the file
    // holds. Going from three rows to two, this removes Target_2, which the loop below would not
    // overwrite.
    for (const std::string& section : ini.ReadSection("Targets"))
        ini.EraseSection(section);
    ini.EraseSection("Targets");

    for (std::size_t i = 0; i < Targets.size(); ++i) {
        const std::string key = "Target_" + std::to_string(i);
        const TargetItem& target = Targets[i];
        ini.WriteString("Targets", key, target.Name);
        ini.WriteString(key, "Path", target.Path);
        ini.WriteString(key, "Info", target.Info);
        ini.WriteInteger(key, "Type", target.Type);
    }

    ini.WriteString("Basket", "Opacity", Options.Opacity);
    ini.WriteBool("Basket", "NoTaskBar", Options.NoTaskBar);
    // Files of baskets that never turned notifications on keep the keys they always had.
    if (Options.Notify || ini.ReadString("Basket", "Notify", "\x01") != "\x01")
        ini.WriteBool("Basket", "Notify", Options.Notify);
    ini.WriteInteger("State", "PosLeft", Options.PosLeft);
    ini.WriteInteger("State", "PosTop", Options.PosTop);
    ini.WriteInteger("State", "CurTarget", Options.CurTarget);
    batch.Commit();
}

void BasketSettings::GetTargetNames(StringList& names) const
{
    // Entries already in names stay, so an entry's position there may differ from its row; Object
    // carries the row.
    for (std::size_t i = 0; i < Targets.size(); ++i)
        names.push_back({Targets[i].Name, static_cast<int>(i)});
}
