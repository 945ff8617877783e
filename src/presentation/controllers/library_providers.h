#pragma once

// Every provider of the movie and series libraries, the favourites and the watch history.

#include "presentation/controllers/favorites_controller.h"
#include "presentation/controllers/library_session.h"
#include "presentation/controllers/movies_controller.h"
#include "presentation/controllers/recent_watch_controller.h"
#include "presentation/controllers/series_controller.h"
