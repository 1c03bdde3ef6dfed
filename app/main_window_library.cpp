#include "main_window.h"

bool MainWindow::openSnippetInMainUi(const vel::Snippet&, vel::SnippetCollection*)
{
    return false;
}
