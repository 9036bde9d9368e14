// A seam is a table of the functions a unit calls instead of the platform's
// own. A test plays the platform by putting its own functions in for one
// scope; the table as it was comes back at the end of the scope, whatever
// the test did to it in between.
#pragma once

template <typename Api>
class PlayedSeam {
public:
    // The whole table played.
    PlayedSeam(Api& seam, const Api& played) : seam_(seam), before_(seam) { seam_ = played; }
    // The table as it is, for the test to change some of its functions.
    explicit PlayedSeam(Api& seam) : seam_(seam), before_(seam) {}
    ~PlayedSeam() { seam_ = before_; }
    PlayedSeam(const PlayedSeam&) = delete;
    PlayedSeam& operator=(const PlayedSeam&) = delete;

private:
    Api& seam_;
    const Api before_;
};
