#include "link/linechoice.h"

#include "link/portnames.h"
#include "link/seriallink.h"
#include "settings/settingsfolder.h"

namespace {

const QString kPortFile = QStringLiteral("COM.TXT");
const QString kBaudFile = QStringLiteral("BTL.TXT");

} // namespace

LineChoice LoadLineChoice(const SettingsFolder& folder)
{
    LineChoice choice;
    choice.portFileFound = SettingsFolder::exists(folder.savePath(kPortFile));
    choice.baudFileFound = SettingsFolder::exists(folder.savePath(kBaudFile));
    choice.portIndex = folder.readSaveIndex(kPortFile, LineChoice::kClosedIndex, LineChoice::kLastPortIndex)
                           .value_or(LineChoice::kDefaultPortIndex);
    choice.baudIndex = folder.readSaveIndex(kBaudFile, 0, baudrates::kCount - 1).value_or(baudrates::kDefaultIndex);
    choice.address = portnames::addressFor(choice.portNumber(), folder);
    choice.device = choice.address.name();
    return choice;
}

bool CreateMissingLineFiles(const SettingsFolder& folder, const LineChoice& choice)
{
    bool ok = true;
    if (!choice.portFileFound)
        ok = folder.writeSaveValue(kPortFile, QString::number(LineChoice::kDefaultPortIndex)) && ok;
    if (!choice.baudFileFound)
        ok = folder.writeSaveValue(kBaudFile, QString::number(baudrates::kDefaultIndex)) && ok;
    return ok;
}

void ApplyLineChoice(const LineChoice& choice, SerialLink& link)
{
    link.setPortNumber(choice.portNumber());
    link.setAddress(choice.address);
    link.setPortText(QStringLiteral("COM%1").arg(choice.portNumber()));
    link.setBaudRate(choice.baudRate());
}
