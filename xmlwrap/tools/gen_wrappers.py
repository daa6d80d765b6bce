# Writes XmlDomWrappers.cpp and XmlOtherWrappers.cpp from the operation tables
# below: python3 gen_wrappers.py (run from any folder).
import os
HERE = os.path.dirname(os.path.abspath(__file__))
# op spec: Name|ret|member|args   args: comma list of kind:name
NODE_OPS = """GetNodeName|str|get_nodeName|
GetNodeValue|var|get_nodeValue|
SetNodeValue|void|put_nodeValue|v:value
GetNodeType|enum:DOMNodeType|get_nodeType|
GetParentNode|wrap:CXMLDOMNode:IXMLDOMNode|get_parentNode|
GetChildNodes|wrap:CXMLDOMNodeList:IXMLDOMNodeList|get_childNodes|
GetFirstChild|wrap:CXMLDOMNode:IXMLDOMNode|get_firstChild|
GetLastChild|wrap:CXMLDOMNode:IXMLDOMNode|get_lastChild|
GetPreviousSibling|wrap:CXMLDOMNode:IXMLDOMNode|get_previousSibling|
GetNextSibling|wrap:CXMLDOMNode:IXMLDOMNode|get_nextSibling|
GetAttributes|wrap:CXMLDOMNamedNodeMap:IXMLDOMNamedNodeMap|get_attributes|
InsertBefore|wrap:CXMLDOMNode:IXMLDOMNode|insertBefore|p:IXMLDOMNode*:newChild,v:refChild
ReplaceChild|wrap:CXMLDOMNode:IXMLDOMNode|replaceChild|p:IXMLDOMNode*:newChild,p:IXMLDOMNode*:oldChild
RemoveChild|wrap:CXMLDOMNode:IXMLDOMNode|removeChild|p:IXMLDOMNode*:child
AppendChild|wrap:CXMLDOMNode:IXMLDOMNode|appendChild|p:IXMLDOMNode*:newChild
HasChildNodes|bool|hasChildNodes|
GetOwnerDocument|wrap:CXMLDOMDocument:IXMLDOMDocument|get_ownerDocument|
CloneNode|wrap:CXMLDOMNode:IXMLDOMNode|cloneNode|b:deep
GetNodeTypeString|str|get_nodeTypeString|
GetText|str|get_text|
SetText|void|put_text|s:text
GetSpecified|bool|get_specified|
GetDefinition|wrap:CXMLDOMNode:IXMLDOMNode|get_definition|
GetNodeTypedValue|var|get_nodeTypedValue|
SetNodeTypedValue|void|put_nodeTypedValue|v:value
GetDataType|var|get_dataType|
SetDataType|void|put_dataType|s:type
GetXml|str|get_xml|
TransformNode|str|transformNode|p:IXMLDOMNode*:stylesheet
SelectNodes|wrap:CXMLDOMNodeList:IXMLDOMNodeList|selectNodes|s:query
SelectSingleNode|wrap:CXMLDOMNode:IXMLDOMNode|selectSingleNode|s:query
GetParsed|bool|get_parsed|
GetNamespaceURI|str|get_namespaceURI|
GetPrefix|str|get_prefix|
GetBaseName|str|get_baseName|
TransformNodeToObject|void|transformNodeToObject|p:IXMLDOMNode*:stylesheet,v:output"""

CHAR_OPS = """GetData|str|get_data|
SetData|void|put_data|s:data
GetLength|long|get_length|
SubstringData|str|substringData|l:offset,l:count
AppendData|void|appendData|s:data
InsertData|void|insertData|l:offset,s:data
DeleteData|void|deleteData|l:offset,l:count
ReplaceData|void|replaceData|l:offset,l:count,s:data"""

DOC_OPS = """GetDoctype|wrap:CXMLDOMDocumentType:IXMLDOMDocumentType|get_doctype|
GetImplementation|wrap:CXMLDOMImplementation:IXMLDOMImplementation|get_implementation|
GetDocumentElement|wrap:CXMLDOMElement:IXMLDOMElement|get_documentElement|
SetRefDocumentElement|void|putref_documentElement|p:IXMLDOMElement*:element
CreateElement|wrap:CXMLDOMElement:IXMLDOMElement|createElement|s:tagName
CreateDocumentFragment|wrap:CXMLDOMDocumentFragment:IXMLDOMDocumentFragment|createDocumentFragment|
CreateTextNode|wrap:CXMLDOMText:IXMLDOMText|createTextNode|s:data
CreateComment|wrap:CXMLDOMComment:IXMLDOMComment|createComment|s:data
CreateCDATASection|wrap:CXMLDOMCDATASection:IXMLDOMCDATASection|createCDATASection|s:data
CreateProcessingInstruction|wrap:CXMLDOMProcessingInstruction:IXMLDOMProcessingInstruction|createProcessingInstruction|s:target,s:data
CreateAttribute|wrap:CXMLDOMAttribute:IXMLDOMAttribute|createAttribute|s:name
CreateEntityReference|wrap:CXMLDOMEntityReference:IXMLDOMEntityReference|createEntityReference|s:name
GetElementsByTagName|wrap:CXMLDOMNodeList:IXMLDOMNodeList|getElementsByTagName|s:tagName
CreateNode|wrap:CXMLDOMNode:IXMLDOMNode|createNode|v:type,s:name,s:namespaceURI
NodeFromID|wrap:CXMLDOMNode:IXMLDOMNode|nodeFromID|s:id
Load|bool|load|v:source
GetReadyState|long|get_readyState|
GetParseError|wrap:CXMLDOMParseError:IXMLDOMParseError|get_parseError|
GetUrl|str|get_url|
GetAsync|bool|get_async|
SetAsync|void|put_async|b:async
Abort|void|abort|
LoadXML|bool|loadXML|s:text
Save|void|save|v:destination
GetValidateOnParse|bool|get_validateOnParse|
SetValidateOnParse|void|put_validateOnParse|b:v
GetResolveExternals|bool|get_resolveExternals|
SetResolveExternals|void|put_resolveExternals|b:v
GetPreserveWhiteSpace|bool|get_preserveWhiteSpace|
SetPreserveWhiteSpace|void|put_preserveWhiteSpace|b:v
SetOnreadystatechange|void|put_onreadystatechange|v:handler
SetOndataavailable|void|put_ondataavailable|v:handler
SetOntransformnode|void|put_ontransformnode|v:handler"""

DOC2_OPS = """GetNamespaces|wrap:CXMLDOMSchemaCollection:IXMLDOMSchemaCollection|get_namespaces|
GetSchemas|var|get_schemas|
SetRefSchemas|void|putref_schemas|v:schemas
Validate|wrap:CXMLDOMParseError:IXMLDOMParseError|validate|
SetProperty|void|setProperty|s:name,v:value
GetProperty|var|getProperty|s:name"""

LIST_OPS = """GetItem|wrap:CXMLDOMNode:IXMLDOMNode|get_item|l:index
GetLength|long|get_length|
NextNode|wrap:CXMLDOMNode:IXMLDOMNode|nextNode|
Reset|void|reset|
Get_newEnum|raw:IUnknown|get__newEnum|"""

SEL_OPS = LIST_OPS + """
GetExpr|str|get_expr|
SetExpr|void|put_expr|s:expr
GetContext|wrap:CXMLDOMNode:IXMLDOMNode|get_context|
SetRefContext|void|putref_context|p:IXMLDOMNode*:node
PeekNode|wrap:CXMLDOMNode:IXMLDOMNode|peekNode|
Matches|wrap:CXMLDOMNode:IXMLDOMNode|matches|p:IXMLDOMNode*:node
RemoveNext|wrap:CXMLDOMNode:IXMLDOMNode|removeNext|
RemoveAll|void|removeAll|
Clone|wrap:CXMLDOMSelection:IXMLDOMSelection|clone|
GetProperty|var|getProperty|s:name
SetProperty|void|setProperty|s:name,v:value"""

MAP_OPS = """GetNamedItem|wrap:CXMLDOMNode:IXMLDOMNode|getNamedItem|s:name
SetNamedItem|wrap:CXMLDOMNode:IXMLDOMNode|setNamedItem|p:IXMLDOMNode*:node
RemoveNamedItem|wrap:CXMLDOMNode:IXMLDOMNode|removeNamedItem|s:name
GetItem|wrap:CXMLDOMNode:IXMLDOMNode|get_item|l:index
GetLength|long|get_length|
GetQualifiedItem|wrap:CXMLDOMNode:IXMLDOMNode|getQualifiedItem|s:baseName,s:namespaceURI
RemoveQualifiedItem|wrap:CXMLDOMNode:IXMLDOMNode|removeQualifiedItem|s:baseName,s:namespaceURI
NextNode|wrap:CXMLDOMNode:IXMLDOMNode|nextNode|
Reset|void|reset|
Get_newEnum|raw:IUnknown|get__newEnum|"""

ELEM_OPS = """GetTagName|str|get_tagName|
GetAttribute|var|getAttribute|s:name
SetAttribute|void|setAttribute|s:name,v:value
RemoveAttribute|void|removeAttribute|s:name
GetAttributeNode|wrap:CXMLDOMAttribute:IXMLDOMAttribute|getAttributeNode|s:name
SetAttributeNode|wrap:CXMLDOMAttribute:IXMLDOMAttribute|setAttributeNode|p:IXMLDOMAttribute*:attr
RemoveAttributeNode|wrap:CXMLDOMAttribute:IXMLDOMAttribute|removeAttributeNode|p:IXMLDOMAttribute*:attr
GetElementsByTagName|wrap:CXMLDOMNodeList:IXMLDOMNodeList|getElementsByTagName|s:tagName
Normalize|void|normalize|"""

ATTR_OPS = """GetName|str|get_name|
GetValue|var|get_value|
SetValue|void|put_value|v:value"""

TEXT_OPS = "SplitText|wrap:CXMLDOMText:IXMLDOMText|splitText|l:offset"
PI_OPS = """GetTarget|str|get_target|
GetData|str|get_data|
SetData|void|put_data|s:data"""
DT_OPS = """GetName|str|get_name|
GetEntities|wrap:CXMLDOMNamedNodeMap:IXMLDOMNamedNodeMap|get_entities|
GetNotations|wrap:CXMLDOMNamedNodeMap:IXMLDOMNamedNodeMap|get_notations|"""
ENT_OPS = """GetPublicId|var|get_publicId|
GetSystemId|var|get_systemId|
GetNotationName|str|get_notationName|"""
NOT_OPS = """GetPublicId|var|get_publicId|
GetSystemId|var|get_systemId|"""
PE_OPS = """GetErrorCode|long|get_errorCode|
GetUrl|str|get_url|
GetReason|str|get_reason|
GetSrcText|str|get_srcText|
GetLine|long|get_line|
GetLinepos|long|get_linepos|
GetFilepos|long|get_filepos|"""
IMPL_OPS = "HasFeature|bool|hasFeature|s:feature,s:version"

SCHEMA_OPS = """Add|void|add|s:namespaceURI,v:schema
Get|wrap:CXMLDOMNode:IXMLDOMNode|get|s:namespaceURI
Remove|void|remove|s:namespaceURI
GetLength|long|get_length|
GetNamespaceURI|str|get_namespaceURI|l:index
AddCollection|void|addCollection|p:IXMLDOMSchemaCollection*:other
Get_newEnum|raw:IUnknown|get__newEnum|"""
SCHEMA2_OPS = SCHEMA_OPS + """
Validate|void|validate|
SetValidateOnLoad|void|put_validateOnLoad|b:v
GetValidateOnLoad|bool|get_validateOnLoad|
GetSchema|raw:ISchema|getSchema|s:namespaceURI
GetDeclaration|raw:ISchemaItem|getDeclaration|p:IXMLDOMNode*:node"""
XSLT_OPS = """SetRefStylesheet|void|putref_stylesheet|p:IXMLDOMNode*:stylesheet
GetStylesheet|wrap:CXMLDOMNode:IXMLDOMNode|get_stylesheet|
CreateProcessor|wrap:CXSLProcessor:IXSLProcessor|createProcessor|"""
XSLP_OPS = """SetInput|void|put_input|v:input
GetInput|var|get_input|
GetOwnerTemplate|wrap:CXSLTemplate:IXSLTemplate|get_ownerTemplate|
SetStartMode|void|setStartMode|s:mode,s:namespaceURI
GetStartMode|str|get_startMode|
GetStartModeURI|str|get_startModeURI|
SetOutput|void|put_output|v:output
GetOutput|var|get_output|
Transform|bool|transform|
Reset|void|reset|
GetReadyState|long|get_readyState|
AddParameter|void|addParameter|s:baseName,v:value,s:namespaceURI
AddObject|void|addObject|p:IDispatch*:object,s:namespaceURI
GetStylesheet|wrap:CXMLDOMNode:IXMLDOMNode|get_stylesheet|"""
HTTP_OPS = """Open|void|open|s:method,s:url,v:async,v:user,v:password
SetRequestHeader|void|setRequestHeader|s:header,s:value
GetResponseHeader|str|getResponseHeader|s:header
GetAllResponseHeaders|str|getAllResponseHeaders|
Send|void|send|v:body
Abort|void|abort|
GetStatus|long|get_status|
GetStatusText|str|get_statusText|
GetResponseXML|raw:IDispatch|get_responseXML|
GetResponseText|str|get_responseText|
GetResponseBody|var|get_responseBody|
GetResponseStream|var|get_responseStream|
GetReadyState|long|get_readyState|
SetOnreadystatechange|void|put_onreadystatechange|p:IDispatch*:handler"""
SHTTP_OPS = HTTP_OPS + """
SetTimeouts|void|setTimeouts|l:resolveTimeout,l:connectTimeout,l:sendTimeout,l:receiveTimeout
WaitForResponse|bool|waitForResponse|v:timeoutInSeconds
GetOption|var|getOption|e:SERVERXMLHTTP_OPTION:option
SetOption|void|setOption|e:SERVERXMLHTTP_OPTION:option,v:value"""
READER_OPS = """GetFeature|bool|getFeature|s:name
PutFeature|void|putFeature|b:value;name
GetProperty|var|getProperty|s:name
PutProperty|void|putProperty|s:name,v:value
GetEntityResolver|raw:IVBSAXEntityResolver|get_entityResolver|
SetRefEntityResolver|void|putref_entityResolver|p:IVBSAXEntityResolver*:resolver
GetContentHandler|raw:IVBSAXContentHandler|get_contentHandler|
SetRefContentHandler|void|putref_contentHandler|p:IVBSAXContentHandler*:handler
GetDtdHandler|raw:IVBSAXDTDHandler|get_dtdHandler|
SetRefDtdHandler|void|putref_dtdHandler|p:IVBSAXDTDHandler*:handler
GetErrorHandler|raw:IVBSAXErrorHandler|get_errorHandler|
SetRefErrorHandler|void|putref_errorHandler|p:IVBSAXErrorHandler*:handler
GetBaseURL|str|get_baseURL|
SetBaseURL|void|put_baseURL|s:url
GetSecureBaseURL|str|get_secureBaseURL|
SetSecureBaseURL|void|put_secureBaseURL|s:url
Parse|void|parse|v:input
ParseURL|void|parseURL|s:url"""
SAXATTR_OPS = """GetLength|long|get_length|
GetURI|str|getURI|i:index
GetLocalName|str|getLocalName|i:index
GetQName|str|getQName|i:index
GetIndexFromName|int|getIndexFromName|s:uri,s:localName
GetIndexFromQName|int|getIndexFromQName|s:qName
GetType|str|getType|i:index
GetTypeFromName|str|getTypeFromName|s:uri,s:localName
GetTypeFromQName|str|getTypeFromQName|s:qName
GetValue|str|getValue|i:index
GetValueFromName|str|getValueFromName|s:uri,s:localName
GetValueFromQName|str|getValueFromQName|s:qName"""
LOC_OPS = """GetColumnNumber|long|get_columnNumber|
GetLineNumber|long|get_lineNumber|
GetPublicId|str|get_publicId|
GetSystemId|str|get_systemId|"""
WRITER_OPS = """SetOutput|void|put_output|v:destination
GetOutput|var|get_output|
SetEncoding|void|put_encoding|s:encoding
GetEncoding|str|get_encoding|
SetByteOrderMark|void|put_byteOrderMark|b:v
GetByteOrderMark|bool|get_byteOrderMark|
SetIndent|void|put_indent|b:v
GetIndent|bool|get_indent|
SetStandalone|void|put_standalone|b:v
GetStandalone|bool|get_standalone|
SetOmitXMLDeclaration|void|put_omitXMLDeclaration|b:v
GetOmitXMLDeclaration|bool|get_omitXMLDeclaration|
SetVersion|void|put_version|s:version
GetVersion|str|get_version|
SetDisableOutputEscaping|void|put_disableOutputEscaping|b:v
GetDisableOutputEscaping|bool|get_disableOutputEscaping|
Flush|void|flush|"""
MXATTR_OPS = """AddAttribute|void|addAttribute|s:uri,s:localName,s:qName,s:type,s:value
AddAttributeFromIndex|void|addAttributeFromIndex|v:attributes,i:index
Clear|void|clear|
RemoveAttribute|void|removeAttribute|i:index
SetAttribute|void|setAttribute|i:index,s:uri,s:localName,s:qName,s:type,s:value
SetAttributes|void|setAttributes|v:attributes
SetLocalName|void|setLocalName|i:index,s:localName
SetQName|void|setQName|i:index,s:qName
SetType|void|setType|i:index,s:type
SetURI|void|setURI|i:index,s:uri
SetValue|void|setValue|i:index,s:value"""

def gen(cls, ops, via=None):
    out=[]
    for line in ops.strip().split("\n"):
        name, ret, member, args = line.split("|")
        params=[]; callargs=[]
        order=None
        if ';' in args:  # PutFeature: name first in call, flag second
            pass
        if name == "PutFeature":
            params=["const char* name","int value"]; callargs=["In(name)","static_cast<VARIANT_BOOL>(value)"]
        else:
          for a in [x for x in args.split(",") if x]:
            parts=a.split(":")
            k=parts[0]
            if k=="s": params.append(f"const char* {parts[1]}"); callargs.append(f"In({parts[1]})")
            elif k=="v": params.append(f"_variant_t {parts[1]}"); callargs.append(f"std::move({parts[1]})")
            elif k=="b": params.append(f"int {parts[1]}"); callargs.append(f"static_cast<VARIANT_BOOL>({parts[1]})")
            elif k=="l": params.append(f"long {parts[1]}"); callargs.append(parts[1])
            elif k=="i": params.append(f"int {parts[1]}"); callargs.append(parts[1])
            elif k=="p": params.append(f"{parts[1]} {parts[2]}"); callargs.append(parts[2])
            elif k=="e": params.append(f"{parts[1]} {parts[2]}"); callargs.append(parts[2])
        target = f"{via}(Ptr(P()))" if via else "Ptr(P())"
        rk=ret.split(":")
        ca=", ".join(callargs)
        sep = ", " if callargs else ""
        if rk[0]=="void":
            body=f"Check({target}->{member}({ca}));"; rt="void"
        elif rk[0]=="str":
            rt="std::string"; body=f"std::string r; Check({target}->{member}({ca}{sep}&r)); return Out(r);"
        elif rk[0]=="var":
            rt="_variant_t"; body=f"_variant_t r; Check({target}->{member}({ca}{sep}&r)); return r;"
        elif rk[0]=="bool":
            rt="int"; body=f"VARIANT_BOOL r = 0; Check({target}->{member}({ca}{sep}&r)); return r;"
        elif rk[0]=="long":
            rt="long"; body=f"long r = 0; Check({target}->{member}({ca}{sep}&r)); return r;"
        elif rk[0]=="int":
            rt="long"; body=f"int r = 0; Check({target}->{member}({ca}{sep}&r)); return r;"
        elif rk[0]=="enum":
            rt=rk[1]; body=f"{rk[1]} r{{}}; Check({target}->{member}({ca}{sep}&r)); return r;"
        elif rk[0]=="wrap":
            rt=rk[1]; body=f"{rk[2]}* r = nullptr; Check({target}->{member}({ca}{sep}&r)); return {rk[1]}(r, 0);"
        elif rk[0]=="raw":
            rt=f"{rk[1]}*"; body=f"{rk[1]}* r = nullptr; Check({target}->{member}({ca}{sep}&r)); return r;"
        out.append(f"{rt} {cls}::{name}({', '.join(params)}) {{ {body} }}")
    return "\n".join(out)+"\n"

hdr='''// Generated by tools/gen_wrappers.py from its operation tables: each operation
// converts its arguments, calls the member of the same name and throws
// CComException when the call fails.
#include <utility>

'''

def main(which):
    if which=="dom":
        s=hdr+'#include "xmlwrap/XmlDomWrappers.h"\n\nusing namespace xmlwrap_detail;\n\nnamespace {\ninline IXMLDOMNode* N(IXMLDOMNode* p) { return p; }\ninline IXMLDOMCharacterData* C(IXMLDOMCharacterData* p) { return p; }\n}  // namespace\n\n'
        nodecls=["CXMLDOMNode","CXMLDOMElement","CXMLDOMAttribute","CXMLDOMCharacterData","CXMLDOMText","CXMLDOMComment","CXMLDOMCDATASection","CXMLDOMProcessingInstruction","CXMLDOMDocumentFragment","CXMLDOMDocumentType","CXMLDOMEntity","CXMLDOMEntityReference","CXMLDOMNotation","CXMLDOMDocument","CXMLDOMDocument2"]
        for c in nodecls: s+=gen(c,NODE_OPS,"N")+"\n"
        for c in ["CXMLDOMCharacterData","CXMLDOMText","CXMLDOMComment","CXMLDOMCDATASection"]: s+=gen(c,CHAR_OPS,"C")+"\n"
        s+=gen("CXMLDOMText",TEXT_OPS)+gen("CXMLDOMCDATASection",TEXT_OPS)
        s+=gen("CXMLDOMElement",ELEM_OPS)+gen("CXMLDOMAttribute",ATTR_OPS)+gen("CXMLDOMProcessingInstruction",PI_OPS)
        s+=gen("CXMLDOMDocumentType",DT_OPS)+gen("CXMLDOMEntity",ENT_OPS)+gen("CXMLDOMNotation",NOT_OPS)
        s+=gen("CXMLDOMParseError",PE_OPS)+gen("CXMLDOMImplementation",IMPL_OPS)
        s+=gen("CXMLDOMDocument",DOC_OPS)+gen("CXMLDOMDocument2",DOC_OPS)+gen("CXMLDOMDocument2",DOC2_OPS)
        s+=gen("CXMLDOMNodeList",LIST_OPS)+gen("CXMLDOMSelection",SEL_OPS)+gen("CXMLDOMNamedNodeMap",MAP_OPS)
        return s
    else:
        s=hdr+'#include "xmlwrap/XmlDomWrappers.h"\n\nusing namespace xmlwrap_detail;\n\n'
        s+=gen("CXMLDOMSchemaCollection",SCHEMA_OPS)+gen("CXMLDOMSchemaCollection2",SCHEMA2_OPS)
        s+=gen("CXSLTemplate",XSLT_OPS)+gen("CXSLProcessor",XSLP_OPS)
        s+=gen("CXMLHTTPRequest",HTTP_OPS)+gen("CServerXMLHTTPRequest",SHTTP_OPS)
        s+=gen("CVBSAXXMLReader",READER_OPS)+gen("CVBSAXAttributes",SAXATTR_OPS)+gen("CVBSAXLocator",LOC_OPS)
        s+=gen("CMXWriter",WRITER_OPS)+gen("CMXAttributes",MXATTR_OPS)
        return s


if __name__ == "__main__":
    for which, name in (("dom", "XmlDomWrappers.cpp"), ("other", "XmlOtherWrappers.cpp")):
        with open(os.path.join(HERE, "..", name), "w") as f:
            f.write(main(which) + "\n")
