// The application's main window as the rest of the program finds it.
#pragma once

class QWidget;

// The main window once main has made it the application's main widget; nullptr before that and
// after it is destroyed. SplashScreen::finish waits for it.
QWidget *applicationMainWidget();
void setApplicationMainWidget(QWidget *widget);
