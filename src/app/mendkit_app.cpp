#include "app/mendkit_app.h"

#include "app/mendkit_dialog.h"

namespace mendkit {

bool MendkitApp::InitInstance() {
  MendkitDialog dialog(argc_, argv_);
  DoModal(dialog);
  return false;
}

}  // namespace mendkit
