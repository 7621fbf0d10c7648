#pragma once
// The movie manager: makes movie objects by class name through the class registry
// ("ACinMovie" unless the caller names another class, plug-in "MoviePlugin"), loads a
// movie file into each, lists them, advances them and destroys those that have
// finished. No movie class is part of the module: a plug-in registers one. Nothing
// in the game drives the manager.

#include <cstdint>

#include "foundation/dynarray.h"
#include "shell/wobject.h"

// What the manager asks of a movie object.
class WMovie : public WObject {
public:
    // Loads the movie file; 0 on success.
    virtual int32_t LoadMovie(const char* file) = 0;
    // Advances the movie by the seconds; 1 when it has finished.
    virtual int32_t UpdateMovie(float seconds) = 0;
};

// The movies, owned and kept in order. A movie may take itself off (Remove without
// deleting) when it is destroyed; the manager takes each movie off its list before
// destroying it, so it does not rely on that.
class WMovieMng {
public:
    static constexpr const char* kDefaultClass = "ACinMovie";
    static constexpr const char* kPluginName = "MoviePlugin";

    WMovieMng() = default;
    // Destroys every movie.
    virtual ~WMovieMng();
    WMovieMng(const WMovieMng&) = delete;
    WMovieMng& operator=(const WMovieMng&) = delete;

    virtual int GetCount() const { return movies_.Count(); }
    // Null for an index outside the list.
    virtual WMovie* GetAt(int index) const;
    // Makes a movie of the class (the default class for null) and loads the file into
    // it. A load that fails shows "WMovieMng::CreateMovie load movie failed! <file>"
    // in the error box and destroys the movie. The listed movie, or null.
    virtual WMovie* CreateMovie(const char* file, const char* className);
    // Takes the movie off keeping the others' order; destroys it when asked. Nothing
    // for a movie that is not listed.
    virtual void Remove(WMovie* movie, bool deleteMovie);
    // Destroys the movies in list order until none is left.
    virtual void DeleteAll();
    // Advances every movie by the seconds in list order; those that answer 1 are taken
    // off and destroyed, the others keep their order.
    virtual void UpdateAll(float seconds);

private:
    DynArray<WMovie*> movies_;
};
