#pragma once
// A name.
