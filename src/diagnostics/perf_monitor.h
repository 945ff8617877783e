// Process-wide diagnostics singleton whose observable flag the root view listens to.
