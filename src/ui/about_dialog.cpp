#include "ui/about_dialog.h"

#include "qlxbs_version.h"
#include "ui/app_icon.h"
#include "ui_about_dialog.h"

#include <QPushButton>

namespace qlx::ui
{

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::AboutDialog>())
{
    m_ui->setupUi(this);
    // The version and its date are the build's, never a copy in the form.
    m_ui->textLabel->setText(QString::fromUtf8(QLXBS_ABOUT_TEXT));
    setWindowIcon(AppIcon());
    m_ui->iconLabel->setPixmap(AppIcon().pixmap(48, 48));
    QPushButton* ok = m_ui->buttonBox->button(QDialogButtonBox::Ok);
    ok->setText(QStringLiteral("确定"));
    ok->setDefault(true);
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    setFixedSize(sizeHint());
}

AboutDialog::~AboutDialog() = default;

} // namespace qlx::ui
