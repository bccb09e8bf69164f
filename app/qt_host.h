#pragma once
// The host of the real program: the executable's directory, Qt message boxes and an abrupt end.
//   Install_Qt_Host()   once, in main, right after the application object exists

void Install_Qt_Host();
