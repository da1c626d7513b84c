// The maker's web site: which program opens web addresses, and starting it.
#pragma once

#include <string>

#include "records/app_state.h"

// The browser command kept from a registered "open" command: up to and
// including the character after the last ".exe"; without ".exe", the text
// before the document placeholder.
std::string BrowserCommandFrom(const std::string& registered);

// Sets browserCommand from the registry; empty when no browser is known.
void FindBrowserCommand(AppState& state);
// Starts the browser with the site of the current language.
void OpenWebSite(const AppState& state);
