#pragma once
// Start-up and shut-down of the syntax core, run explicitly by the program
// (and by test mains) instead of relying on the order of static
// initialisation.
//
// StartupSyntaxCore creates, in this order: the global localizer (section
// "Zentiq"), the way-point allocator and way-list pool of the calling thread,
// the syntax-provider registry and the metadata-provider registry; then it
// registers the provider classes in the registry order:
//   TvxUniversalSyntaxProvider, TvxMSAccessSyntaxProvider,
//   TvxSQL92SyntaxProvider, TvxSQL2003SyntaxProvider, TvxSQL89SyntaxProvider,
//   TvxMSSQLSyntaxProvider, TvxPGSQLSyntaxProvider, TvxSQLiteSyntaxProvider,
//   TvxIBSyntaxProvider, TvxOracleSyntaxProvider, TvxFirebirdSyntaxProvider,
//   TvxInformixSyntaxProvider, TvxSybaseSyntaxProvider, TvxDB2SyntaxProvider,
//   TvxMYSQLSyntaxProvider;
// and the metadata provider TvxADOMetadataProvider. Each dialect offers a
// registration function that vxStartup.cpp calls at its place in that order.
// The order is the order of dialect detection.
//
// The icons of the set operators (VXQB_UNION ... VXQB_INTERSECTALL) are
// bitmaps of the widgets library, which loads them itself.
//
// Calling StartupSyntaxCore again does nothing. ShutdownSyntaxCore frees the
// metadata-provider registry, the syntax-provider registry and the global
// localizer; the way-point pools belong to their threads and are freed when
// those end.

void StartupSyntaxCore();
void ShutdownSyntaxCore();
bool IsSyntaxCoreStarted();
