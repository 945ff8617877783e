#pragma once

// Include once per program that loads QML from the Orvane module. A static core library is pulled
// into the program through its static plugin; a shared one registers its types when it loads.
#ifdef ORVANE_STATIC_CORE
#include <QtQml/qqmlextensionplugin.h>
Q_IMPORT_QML_PLUGIN(OrvanePlugin)
#endif
