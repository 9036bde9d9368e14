// The contact links of the wizard's left-hand column, each owning its whole
// click, error boxes included.
#pragma once

// The web link: starts the user's browser (getDefaultBrowserCommand) with the
// web site address. When the HTML handler key cannot be opened, an error box
// names it; without a command, an error box with msgNoHtmlOpenCommand follows.
// EInOutError (no temporary name) and ERegistryException (a default value
// that is not text) pass to the caller, the VCL's handler of the click.
// Elevated beside a desktop shell that is not, the shell gets the address
// itself (startBrowser): nothing is looked up and no box opens.
void openWebSite();
