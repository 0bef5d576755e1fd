// Linux entry point: the program with its console front-end.
#include "app/mendkit_app.h"

int main(int argc, char** argv) {
  mendkit::MendkitApp app(argc, argv);
  app.InitInstance();
  return app.ExitCode();
}
