#pragma once
// The program's start-up sequence: engine probe, running-copy test, style and title, splash,
// main window (with the desk and its data module), event loop.

namespace app {

// Runs the program with its window; returns the process exit status.
int runProgram(int& argc, char** argv);

// Texts of the two start-up messages.
inline constexpr char kEngineMissingMessage[] =
    "bibliotecas não registradas!\n\r O Varnel irá tentar efetuar o registro automaticamente\n\r Reinicie o "
    "sistema ou contate o suporte técnico";
inline constexpr char kAlreadyRunningMessage[] = "O Varnel já está aberto. A cópia   anterior será ativada. ";
// The registration script, relative to the program's folder.
inline constexpr char kRegistrationScript[] = "../Lib/registra.sh";

}  // namespace app
