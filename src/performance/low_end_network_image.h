// C++ side of LowEndNetworkImage: the image provider URL scheme and per-view first-frame state.
