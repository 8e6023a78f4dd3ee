// The fixed lists of the settings page. The position of an item is the value
// that goes into the settings record (and so to the station).
#pragma once

#include <QStringList>

namespace qlx::ui
{

QStringList SceneLevelItems();    // scene sound level, parameter 12
QStringList BgSuppressItems();    // background suppression, parameters 27 and 23
QStringList EchoItems();          // echo cancellation, parameter 32
QStringList ReturnVolumeItems();  // return volume in tens of percent, parameter 31
QStringList PowerItems();         // transmit power, parameter 110
QStringList GpioModeItems();      // 25-pin input mode, parameter 15
QStringList InterfaceTypeItems(); // tally interface type, parameter 14

} // namespace qlx::ui
