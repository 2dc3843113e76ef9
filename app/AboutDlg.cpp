#include "app/AboutDlg.h"

#include "zorvel/Version.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

// Builds the modal About dialog. The icon runs down the left over two rows, the plain-text name
// and version sit beside it above an empty label, and OK at the top right closes it with accept.
CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Zorvel"));
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon"));
    icon->setPixmap(QPixmap(QStringLiteral(":/icons/zorvel-32.png")));
    auto* text = new QLabel(QStringLiteral("Zorvel \nbased on Prof. Varnek's idea \nVersion " ZORVEL_VERSION), this);
    text->setObjectName(QStringLiteral("text"));
    text->setTextFormat(Qt::PlainText);
    auto* empty = new QLabel(QString(), this);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QGridLayout(this);
    layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(text, 0, 1);
    layout->addWidget(empty, 1, 1);
    layout->addWidget(ok, 0, 2, Qt::AlignTop);
    layout->setColumnStretch(1, 1);
    setModal(true);
    // The fixed size is the layout's hint, grown to at least 350 by 90.
    setFixedSize(sizeHint().expandedTo(QSize(350, 90)));
}
