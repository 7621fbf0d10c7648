#include "scene/movie_mng.h"

#include <utility>

#include "foundation/log.h"
#include "foundation/plugin_mng.h"

WMovieMng::~WMovieMng() {
    DeleteAll();
    movies_.Release();
}

WMovie* WMovieMng::GetAt(int index) const {
    return index >= 0 && index < movies_.Count() ? movies_[index] : nullptr;
}

WMovie* WMovieMng::CreateMovie(const char* file, const char* className) {
    PluginObject* object = GlobalPluginMng().CreateByPlugin(
        className != nullptr ? className : kDefaultClass, kPluginName);
    if (object == nullptr) return nullptr;
    WMovie* movie = dynamic_cast<WMovie*>(object);
    if (movie == nullptr) {
        delete object;
        return nullptr;
    }
    const char* name = file != nullptr ? file : "";
    if (movie->LoadMovie(name) != 0) {
        ErrorBox("WMovieMng::CreateMovie load movie failed! %s", name);
        // Nothing else refers to it.
        delete movie;
        return nullptr;
    }
    movies_.Add(movie);
    return movie;
}

void WMovieMng::Remove(WMovie* movie, bool deleteMovie) {
    const int index = movies_.IndexOf(movie);
    if (index < 0) return;
    movies_.RemoveAt(index);
    if (deleteMovie) delete movie;
}

void WMovieMng::DeleteAll() {
    // The whole list is taken off first; movies listed while others are destroyed are
    // destroyed in the next round.
    while (!movies_.IsEmpty()) {
        DynArray<WMovie*> doomed = std::move(movies_);
        for (WMovie* movie : doomed)
            delete movie;
    }
}

void WMovieMng::UpdateAll(float seconds) {
    // One pass: the movies that go on move down over the finished ones, which are
    // destroyed once the list holds only the others.
    DynArray<WMovie*> finished;
    int kept = 0;
    for (int i = 0; i < movies_.Count(); ++i) {
        WMovie* movie = movies_[i];
        if (movie->UpdateMovie(seconds) == 1) {
            finished.Add(movie);
        } else {
            movies_[kept++] = movie;
        }
    }
    movies_.Resize(kept);
    for (WMovie* movie : finished)
        delete movie;
}
