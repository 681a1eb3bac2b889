// The window tests' entry: the common controls the templates use and the socket layer, then
// every test.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include "protocol/socket_layer.h"

int main(int argc, char** argv) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES |
                                                     ICC_LISTVIEW_CLASSES | ICC_INTERNET_CLASSES};
  InitCommonControlsEx(&controls);
  const nw::SocketLayer sockets;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
