// The About box ("关于"): the icon, the product line and its version, OK.
#pragma once

#include <QDialog>

#include <memory>

namespace Ui
{
class AboutDialog;
}

namespace qlx::ui
{

class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AboutDialog(QWidget* parent = nullptr);
    ~AboutDialog() override;

private:
    std::unique_ptr<Ui::AboutDialog> m_ui;
};

} // namespace qlx::ui
