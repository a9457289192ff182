#pragma once

// Tells the main window which window each of its actions opens.
void RegisterWindowOpeners();
