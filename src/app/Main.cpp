#include "app/Main.h"

Main::Main(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle("Velmo 8.0 (Linux)");
    resize(896, 266);
}
