// Windows entry point of the GUI program.
#include <windows.h>

#include <cstdlib>

#include "app/mendkit_app.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // Pack and install runs keep the window busy without a message loop; the
  // system must not swap it for a "not responding" ghost meanwhile.
  DisableProcessWindowsGhosting();
  // The runtime's argument vector: blanks separate, double quotes group.
  mendkit::MendkitApp app(__argc, __argv);
  app.InitInstance();
  return app.ExitCode();
}
