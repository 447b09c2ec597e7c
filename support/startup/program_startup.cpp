// Start-up work of the shipped programs only.
