// What the entry unit needs of the wizard: its form made the application's
// main form. The form's own header stays inside wizard/.
#pragma once

class InstallReporter;

// Creates the wizard's form as the application's main form, with the
// privilege value it runs with (1 with administrator rights, else 0) and
// where its log pane's lines also go (null for nowhere). Application->Run
// then shows it.
void createWizardForm(int privileges, InstallReporter* logCopy);
