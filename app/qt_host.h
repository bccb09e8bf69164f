#pragma once
// The host of the real program: the executable's directory, Qt message boxes and an abrupt end.
//   Install_Qt_Host()   once, in main, right after the application object exists
//   Form_Unload()       the window's close and Exit: the end of the process through the host

void Install_Qt_Host();

// Ends the process at once, saving nothing and asking nothing.
[[noreturn]] void Form_Unload();
