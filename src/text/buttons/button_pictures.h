// Button pictures of a show: the producer host each slide host keeps, and
// the entries the text library installs at start-up.
#pragma once

#include <string_view>

#include "text/buttons/button_producer.h"

namespace viv {

class TVivSlideHost;

// The host's producers, made on first use: pieces are read through the
// show's file accessor from the PathToButtons folder, and the work stops when
// the host says its slide is no longer needed.
TButtonProducerHost& ButtonProducers(TVivSlideHost& host);

// The theme's producer, its "btn.ini" loaded when it was not yet; none when
// the file is missing or unreadable.
TRef<TButtonProducer> LoadedButtonProducer(TVivSlideHost& host, std::string_view theme);

// Installs the "Button: " picture producer and the theme loader of button
// objects. Safe to call more than once.
void InstallButtonPictures();

}  // namespace viv
