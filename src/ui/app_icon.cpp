#include "ui/app_icon.h"

// The resources live in a static library: the linker would drop them unless
// something registers them by name.
static void initUiResources()
{
    Q_INIT_RESOURCE(qlxbs_ui);
}

namespace qlx::ui
{

QIcon AppIcon()
{
    static const QIcon icon = [] {
        initUiResources();
        QIcon made;
        for (int size : {16, 24, 32, 48, 64, 128, 256})
            made.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
        return made;
    }();
    return icon;
}

} // namespace qlx::ui
