// The small schema of the writer tests: a choice, repeated elements and sequences, simple
// content with attributes, patterns, an element of complex content only.
#include "writertestschema.h"

// A doc takes, in this order, one title, up to four notes, exactly one of company or person, an
// optional place, and items with at least one item or other in any mix. DocType uses the name
// place twice, for an element and for an attribute, so code that looks a part up by name alone
// cannot tell them apart.
QByteArray writerTestSchema()
{
    // The XML declaration stands directly after the opening parenthesis because nothing may come
    // before it, not even a line break. No elementFormDefault is given, so the standard's default
    // holds: the local elements are unqualified and doc alone carries the namespace.
    return R"(<?xml version="1.0"?>
<schema xmlns="http://www.w3.org/2001/XMLSchema" xmlns:invoice="urn:t" targetNamespace="urn:t">
  <simpleType name="Code"><restriction base="string"><pattern value="[A-Z]{2}"/></restriction></simpleType>
  <complexType name="Item">
    <simpleContent><extension base="string">
      <attribute name="code" type="invoice:Code" use="required"/>
      <attribute name="opt" type="invoice:Code" default="XX"/>
      <attribute name="own" pattern="[0-9]+"/>
    </extension></simpleContent>
  </complexType>
  <complexType name="Company">
    <sequence>
      <element name="name" type="string"/>
      <element name="department" type="string" minOccurs="0" maxOccurs="3"/>
    </sequence>
  </complexType>
  <complexType name="Locality">
    <sequence minOccurs="0"><element name="street" type="string"/></sequence>
    <attribute name="zip" type="string"/>
  </complexType>
  <complexType name="DocType">
    <sequence>
      <element name="title" type="string"/>
      <element name="note" type="string" minOccurs="0" maxOccurs="4"/>
      <choice>
        <element name="company" type="invoice:Company"/>
        <element name="person" type="string"/>
      </choice>
      <element name="place" type="invoice:Locality" minOccurs="0"/>
      <element name="items">
        <complexType><choice maxOccurs="unbounded">
          <element name="item" type="invoice:Item"/>
          <element name="other" type="string"/>
        </choice></complexType>
      </element>
    </sequence>
    <attribute name="version" type="string" use="required"/>
    <attribute name="place" type="string"/>
  </complexType>
  <element name="doc" type="invoice:DocType"/>
</schema>
)";
}

// The name code occurs at two levels with different bounds: none to three inside a unit, two or
// three directly under doc. The smallest valid doc has one unit with one department, followed by
// two codes.
QByteArray departmentTestSchema()
{
    // With three units of six departments each, a doc holds at most 18 departments, while each
    // unit alone stops at six.
    return R"(<?xml version="1.0"?>
<schema xmlns="http://www.w3.org/2001/XMLSchema" xmlns:invoice="urn:t" targetNamespace="urn:t">
  <complexType name="Unit"><sequence>
    <element name="department" type="string" maxOccurs="6"/>
    <element name="code" type="string" minOccurs="0" maxOccurs="3"/>
  </sequence></complexType>
  <complexType name="DocType"><sequence>
    <element name="unit" type="invoice:Unit" maxOccurs="3"/>
    <element name="code" type="string" minOccurs="2" maxOccurs="3"/>
  </sequence></complexType>
  <element name="doc" type="invoice:DocType"/>
</schema>
)";
}
