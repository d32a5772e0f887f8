// The envelope editor shared by the instrument pages.
#pragma once
