// The program: the application object does the work.
#include "app/MainFrameApp.h"

wxIMPLEMENT_APP(MainFrameApp);
