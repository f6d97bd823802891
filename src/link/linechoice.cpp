/*
 * Reads the operator's port and rate choice from the settings folder, writes the defaults of the
 * missing files at startup, and hands the choice to a SerialLink. LoadLineChoice records whether
 * each file existed before reading it, so CreateMissingLineFiles, given that same choice, writes
 * only the absent ones.
 */
#include "link/linechoice.h"

#include "link/portnames.h"
#include "link/seriallink.h"
#include "settings/settingkeys.h"
#include "settings/settingsfolder.h"

LineChoice LoadLineChoice(const SettingsFolder& folder)
{
    LineChoice choice;
    choice.portFileFound = settingkeys::Exists(folder, settingkeys::kPort);
    choice.baudFileFound = settingkeys::Exists(folder, settingkeys::kBaud);
    choice.portIndex = settingkeys::ReadOrDefault(folder, settingkeys::kPort);
    choice.baudIndex = settingkeys::ReadOrDefault(folder, settingkeys::kBaud);
    // The address follows portNumber(), so a closed choice resolves COM1's mapping.
    choice.address = portnames::addressFor(choice.portNumber(), folder);
    choice.device = choice.address.name();
    return choice;
}

bool CreateMissingLineFiles(const SettingsFolder& folder, const LineChoice& choice)
{
    bool ok = true;
    // Each write is tried even after an earlier one failed; ok only gathers the failures.
    if (!choice.portFileFound)
        ok = settingkeys::Write(folder, settingkeys::kPort, settingkeys::kPort.defaultValue) && ok;
    if (!choice.baudFileFound)
        ok = settingkeys::Write(folder, settingkeys::kBaud, settingkeys::kBaud.defaultValue) && ok;
    return ok;
}

void ApplyLineChoice(const LineChoice& choice, SerialLink& link)
{
    link.setPortNumber(choice.portNumber());
    link.setAddress(choice.address);
    link.setPortText(QStringLiteral("COM%1").arg(choice.portNumber()));
    link.setBaudRate(choice.baudRate());
}
