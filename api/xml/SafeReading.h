#pragma once

#include "xml/LibXml.h"

#include <string_view>

// Reading of documents that come from outside, with every libxml2 parse
// going through here: the options of LibXml.h, plus the guards those
// options cannot give.
//
// A document type declaration is read, but nothing it names is loaded and
// no entity is expanded. Since XML_PARSE_HUGE also lifts libxml2's guards
// against entity amplification, a declaration that could amplify is
// refused before it is used: a parameter entity, or an entity whose value
// refers to another entity. A document that uses a declared entity (other
// than the five predefined ones) is refused too, since its text cannot be
// read without expanding it. Elements nested deeper than kMaxElementDepth
// are refused, and so are an element with more than
// kMaxAttributesPerElement attributes or namespace declarations and a
// document type declaring more attributes of one element; the elements are
// counted in the whole document before libxml2 parses it (see
// CrowdedElementScan.h). Only errors of well-formedness fail a document;
// validity reports (an xml:id that is no NCName, a repeated ID) do not.
namespace sidrel::libxml {

// Parses a whole document into a tree. `encoding`, when given, overrides
// what the document says (with XML_PARSE_IGNORE_ENC among `extraOptions`).
// Throws XmlFormatError, naming line and column where known, for text that
// is not well formed or that the guards refuse. The document may have no
// document element; callers that need one check it.
Doc parseDocument(std::string_view bytes, const char* encoding = nullptr, int extraOptions = 0);

// Reads the document's prolog (up to its document element) with the same
// guards, for a reader that then streams the rest: its document type
// declaration is safe to read afterwards, and no element of it carries too
// many attributes. Throws as parseDocument.
void checkProlog(std::string_view bytes);

// Refuses a node that a tree or stream reader meets: an entity reference
// (in content or in an attribute value), or an element at `depth` (the
// document element being 1) deeper than kMaxElementDepth.
void checkNode(const xmlNode& node, int depth);

// checkNode for `top`, at `depth`, and everything below it.
void checkSubtree(const xmlNode& top, int depth);

}  // namespace sidrel::libxml
