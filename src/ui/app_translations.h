// Qt's own Chinese translations, so that the standard dialogs, buttons and
// context menus speak the same language as the pages.
#pragma once

class QCoreApplication;

namespace qlx::ui
{

// Loads Qt's Chinese (China) translations from Qt's translations folder and
// installs them on `app`; makes Chinese the default locale. Returns the
// number of translation files loaded (0 when none is installed: the standard
// texts then stay English and the program runs on).
int InstallChineseTranslations(QCoreApplication& app);

} // namespace qlx::ui
