// The program's main routine.
#include "about/AboutBox.h"
#include "app/Flonk_U.h"
#include "app/VarConst.h"
#include "app/authorVC.h"  // a unit of the program, with no work of its own
#include "platform/program.h"
#include "util/Jotdelv1.h"

void ProgramMain() {
  StartUnits({Jotdelv1::Unit()});
  Application->Initialize();
  Application->SetTitle(ProgramName);
  Application->CreateForm(F_Flonkie);
  Application->CreateForm(F_About);
  Application->Run();
}
