#pragma once
// Registers the embedded icons (":/images/...") once; the window calls it before it loads any.
void init_ui_resources();
