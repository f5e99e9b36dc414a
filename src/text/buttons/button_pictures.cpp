/*
 * Connects button producers to a slide host and to the global picture registry. MakeProducerHost
 * builds the host's producer service, whose piece loader reads through the show's file accessor
 * and whose stop query follows the host. ButtonProducers fetches that service. ButtonPicture
 * answers "Button: " names through the theme's producer, while LoadedButtonProducer loads a
 * theme's btn.ini when it is needed. InstallButtonPictures registers both entries.
 */
#include "text/buttons/button_pictures.h"

#include "base/exceptions.h"
#include "image/picture_registry.h"
#include "model/objects/viv_button.h"
#include "model/slide_host.h"
#include "text/buttons/button_picture_name.h"

namespace viv {
namespace {

constexpr std::string_view kServiceKey = "ButtonProducers";
constexpr std::string_view kThemeFile = "btn.ini";

TRef<TRefObject> MakeProducerHost(TVivSlideHost& host) {
  // Held by reference count, so the loader, which outlives this call, keeps the accessor alive.
  TRef<TFileAccessor> accessor(&host.Accessor());
  std::string folder = host.ButtonPath("");
  TPieceLoader loader = [accessor, folder](std::string_view path) -> TRef<TBitmap> {
    std::string fullPath = folder + std::string(path);
    TRef<TStream> stream = accessor->OpenStream(fullPath);
    if (!stream) return nullptr;
    try {
      TImage image = OpenImage(*stream, fullPath);
      if (!image) return nullptr;
      return image.Source()->GetMipLevel(0, TPixelFormat::Argb32);
    } catch (const TCommonException&) {
      // A picture that cannot be read is one that is missing.
      return nullptr;
    }
  };
  // The host outlives its services.
  TStopQuery stop = [&host] { return host.Interrupted && host.Interrupted(); };
  // The show's source number scopes the shared piece cache, so equal paths in different shows stay
  // apart.
  return MakeRef<TButtonProducerHost>(std::move(loader), accessor->Source().SourceNumber(),
                                      std::move(stop));
}

// The host's answer to a "Button: " name: the picture of the theme's producer,
// none while the theme is not loaded.
TRef<TPictureStore> ButtonPicture(TVivSlideHost& host, std::string_view name) {
  TButtonPictureParams params = ParseButtonPictureName(name);
  // GetProducer does not load the theme, and an unloaded producer gives an empty image until
  // LoadedButtonProducer has loaded it.
  TRef<TButtonProducer> producer = ButtonProducers(host).GetProducer(params.Theme);
  TImage picture = producer->MakeButtonPicture(params.State, params.Width, params.Hue,
                                               params.Saturation, params.Lightness);
  return picture.SourceRef();
}

std::optional<TButtonThemeValues> ThemeValues(TVivSlideHost& host, std::string_view theme) {
  TRef<TButtonProducer> producer = LoadedButtonProducer(host, theme);
  if (!producer) return std::nullopt;
  TButtonTheme values = producer->Values();
  return TButtonThemeValues{values.TemplateWidth(), values.TemplateHeight(), values.CaptionColour,
                            values.CaptionOffset,   values.MinWidth,         values.Filtering};
}

}  // namespace

TButtonProducerHost& ButtonProducers(TVivSlideHost& host) {
  TRef<TRefObject> service =
      host.HostService(kServiceKey, [&host] { return MakeProducerHost(host); });
  // The cast relies on the service under this key being made only by MakeProducerHost.
  return static_cast<TButtonProducerHost&>(*service);
}

TRef<TButtonProducer> LoadedButtonProducer(TVivSlideHost& host, std::string_view theme) {
  TRef<TButtonProducer> producer = ButtonProducers(host).GetProducer(theme);
  if (producer->Loaded()) return producer;
  TRef<TStream> stream = host.Accessor().OpenStream(
      host.ButtonPath(std::string(theme) + "\\" + std::string(kThemeFile)));
  // A failed load leaves the producer registered but unloaded, so the next call reads the file
  // again.
  if (!stream) return nullptr;
  try {
    if (!producer->LoadTheme(*stream, theme)) return nullptr;
  } catch (const TCommonException&) {
    return nullptr;
  }
  return producer;
}

void InstallButtonPictures() {
  RegisterPictureProducer(kButtonPicturePrefix, &ButtonPicture);
  RegisterButtonThemeLoader(&ThemeValues);
}

}  // namespace viv
