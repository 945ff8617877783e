#pragma once

// The application's start-up around its QGuiApplication, shared by main() and the start benchmark.

// Before the QGuiApplication: the graphics API and context sharing the video item needs.
void prepareGraphicsForStart();
// Right after it: the names the stores and the profile are found by.
void nameApplication();
// Once the profile is taken: the C number locale libmpv needs, the environment's settings, the
// image cache, the performance monitor and the lifecycle watch.
void startApplicationServices();
