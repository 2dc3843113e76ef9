// zorvel: the viewer. Without arguments it asks for a definition file first;
// "zorvel FILE.zvl" opens a document file; "zorvel --load FILE..." opens one
// new document per definition file.
#include "app/ZorvelApp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication qtApp(argc, argv);
    CZorvelApp app;
    if (!app.InitInstance(QApplication::arguments().mid(1)))
        return 1;
    return QApplication::exec();
}
