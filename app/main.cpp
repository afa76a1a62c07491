// The program: the application object does the work.
//
// The command line's file names stay the file system's bytes: the toolkit
// drops (with a warning on standard error only) an argument it cannot
// convert, such as a name that is not valid UTF-8, yet the file opens by its
// bytes. So the arguments are kept before the toolkit starts, and it is
// handed only those it can convert.
#include "app/MainFrameApp.h"

#include <wx/init.h>
#include <wx/strconv.h>

#include <vector>

wxIMPLEMENT_APP_NO_MAIN(MainFrameApp);

int main(int argc, char** argv)
{
    setCommandLineFiles(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    std::vector<char*> convertible;
    for (int i = 0; i < argc; ++i)
        if (i == 0 || wxConvLocal.cMB2WC(argv[i]).data())
            convertible.push_back(argv[i]);
    int count = static_cast<int>(convertible.size());
    convertible.push_back(nullptr);
    return wxEntry(count, convertible.data());
}
