#pragma once
// Whether this process runs elevated above the user's shell: then normal
// processes of the same user have fewer rights, and nothing this process
// runs may come from a place they can write.
bool RunsElevatedAboveShell();
